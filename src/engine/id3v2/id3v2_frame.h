// One frame of an ID3v2 tag as the reader keeps it: what was stored (ID,
// flags, raw body) next to what the engine made of it (content and fields),
// so that a writer can put back untouched what nobody changed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "engine/error.h"
#include "engine/id3v2/shared_bytes.h"

namespace tagsmith::engine::id3v2 {

// The frame flags in version-independent form (ID3v2.2 frames have none).
struct FrameFlags {
  uint16_t stored = 0;  // the two flag bytes as stored, in the layout of the tag's version
  bool tag_alter_preservation = false;
  bool file_alter_preservation = false;
  bool read_only = false;
  bool compressed = false;
  bool unsynchronised = false;  // ID3v2.4 only: this frame, or every frame by the tag header
  std::optional<uint8_t> group_id;
  std::optional<uint8_t> encryption_method;
  // The size of the content as declared: the ID3v2.4 data length indicator, or
  // the decompressed size that precedes a compressed ID3v2.3 frame.
  std::optional<uint32_t> data_length;
};

enum class FrameState {
  Decoded,    // content and fields are what the frame holds
  Encrypted,  // opaque: content is the data as stored, still encrypted
  Damaged,    // the content or the fields could not be decoded; only `raw` is reliable
  // An ID3v2.3 TDAT or TIME frame whose value became part of the date of the
  // TDRC frame read from TYER; it gives no value of its own.
  MergedIntoDate,
};

// The interpreted fields of the frame kinds the engine reads. Text is UTF-8.
struct TextFields {  // T*** but TXXX
  std::vector<std::string> values;
};
struct UserTextFields {  // TXXX
  std::string description;
  std::vector<std::string> values;
};
struct CommentFields {  // COMM
  std::string language;
  std::string description;
  std::vector<std::string> values;
};
struct UrlFields {  // W*** but WXXX
  std::string url;
};
struct UserUrlFields {  // WXXX
  std::string description;
  std::string url;
};
struct PictureFields {       // APIC, and PIC of ID3v2.2
  std::string image_format;  // PIC only: the three-character format as stored
  std::string mime;          // as stored in APIC; for PIC, the type its format names
  uint8_t picture_type = 0;
  std::string description;
  size_t data_offset = 0;  // where the picture bytes start in the content
};
using FrameFields = std::variant<std::monostate, TextFields, UserTextFields, CommentFields,
                                 UrlFields, UserUrlFields, PictureFields>;

struct Frame {
  std::string stored_id;  // as in the file: "TT2", "TYER", "APIC"
  // The ID the frame is read as: its ID3v2.4 counterpart when the implicit
  // conversions apply ("TT2" -> "TIT2", "TYER" -> "TDRC"), else the stored ID.
  std::string id;
  // The version whose layout the stored ID, flags and body follow (2, 3 or
  // 4). Frames made by an edit are ID3v2.4 frames without flags.
  uint8_t major = 4;
  FrameFlags flags;
  // The body as stored after the frame header, with tag-level
  // unsynchronisation undone; the flag bytes of the header (group, encryption
  // method, data length) included.
  SharedBytes raw;
  // The body after those flag bytes, with frame-level unsynchronisation
  // undone but still compressed or encrypted as stored: what a writer keeps
  // of a frame it does not change. Unset when the flag bytes could not be read.
  std::optional<SharedBytes> stored_data;
  // The data after frame-level unsynchronisation, data length indicator and
  // decompression are undone.
  SharedBytes content;
  FrameState state = FrameState::Decoded;
  // For a damaged frame, the kind of error that stopped its decoding: a
  // writer keeps the frame only when the fault was in the reader's limits
  // (too much to inflate, memory) rather than in the bytes.
  std::optional<ErrorKind> damage;
  FrameFields fields;
  // The image of a picture frame made by an edit, which ends the body after
  // `content` instead of being copied into it, so that a huge picture stays
  // where its caller put it until the tag is rendered; empty otherwise.
  SharedBytes image_after_content;

  // The bytes of a picture frame's image, sharing the content's buffer (or
  // the caller's, for a frame made by an edit); empty for other frames.
  SharedBytes picture_data() const noexcept {
    const auto* picture = std::get_if<PictureFields>(&fields);
    if (!picture) return SharedBytes{};
    if (!image_after_content.empty()) return image_after_content;
    return content.slice_from(picture->data_offset);
  }
};

}  // namespace tagsmith::engine::id3v2
