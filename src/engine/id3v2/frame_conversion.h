// Frames as an ID3v2.4 writer stores them, from frames of any version.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/id3v2/id3v2_frame.h"
#include "engine/id3v2/shared_bytes.h"

namespace tagsmith::engine::id3v2 {

// One frame in the ID3v2.4 layout: its body is the header extension that
// the flags announce (group, encryption method, data length indicator, in
// that order) followed by the data and the image of a picture frame made by
// an edit (Frame::image_after_content), which nobody copies before the
// render.
struct V24Frame {
  std::string id;
  uint16_t flags = 0;
  std::vector<uint8_t> header_extension;
  SharedBytes data;
  SharedBytes image;

  uint64_t body_size() const noexcept {
    return header_extension.size() + data.size() + image.size();
  }
};

// Whether a render writes the frame. These are not: TDAT and TIME frames
// merged into the recording date; ID3v2.2 frames without an ID3v2.4 form
// (CRM, unknown IDs, LNK naming such a frame); damaged frames, unless only
// the reader's limits stopped their decoding (a compressed frame that
// inflates to more than a tag may), since other readers fail on such bytes
// as well, some of them on the whole tag; frames with no data after their
// header extension; and compressed or encrypted frames whose data length no
// ID3v2.4 frame can declare.
bool is_written(const Frame& frame) noexcept;

// The ID3v2.4 form of a frame that is written: the ID3v2.4 ID (TYER -> TDRC,
// TORY -> TDOR, IPLS -> TIPL, ID3v2.2 IDs -> their four-letter forms), the
// status flags, grouping, compression and encryption kept (compressed and
// encrypted data as stored, with a data length indicator where ID3v2.4 needs
// one or one was stored), no unsynchronisation; a TYER that took in TDAT and
// TIME rebuilt in UTF-8 from the date it was read as, PIC as APIC with the MIME type its image
// format names, LNK as LINK with a four-letter frame ID. Everything else keeps its data.
//
// `takes_merged_date`: the frame is the year frame that the TDAT and TIME
// frames of its tag were merged into (the first decoded TYER of a tag with
// merged frames); only that one is rebuilt, every other keeps its bytes.
std::optional<V24Frame> to_v24(const Frame& frame, bool takes_merged_date);

// A decoded ID3v2.2 or ID3v2.3 year frame (TYE, TYER).
bool is_year_frame(const Frame& frame) noexcept;

}  // namespace tagsmith::engine::id3v2
