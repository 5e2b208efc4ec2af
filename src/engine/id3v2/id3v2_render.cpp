// Rendering an ID3v2 tag: always ID3v2.4, whatever version was read. The
// header has version 4.0, no extended header and no unsynchronisation; the
// frames follow in tag order in the ID3v2.4 layout (frame_conversion.h), then
// the padding (padding_after), or the footer instead when the tag read had
// one. A tag with no frame to write renders as no bytes at all.
#include <algorithm>
#include <vector>

#include "engine/edit/kept_space.h"
#include "engine/id3v2/frame_conversion.h"
#include "engine/id3v2/id3v2_model.h"
#include "engine/io/byte_writer.h"

namespace tagsmith::engine {
namespace {

constexpr uint8_t kFooterFlag = 0x10;
constexpr uint8_t kExperimentalFlag = 0x20;
constexpr uint64_t kFrameHeaderSize = 10;

// The zero bytes after frames of `used` bytes (header included). A tag that
// fits in the space it was read from fills it, so nothing after it moves
// (another tagger's padding is kept, and the same tag saved twice gives the
// same bytes); unless that leaves more padding than is worth keeping. A new
// tag, one that grew past its space and one shrunk that far get the
// preferred padding.
uint64_t padding_after(uint64_t used, uint64_t stored_size, const WriteOptions& options) {
  if (!options.keep_id3v2_space || stored_size < used) return options.preferred_padding;
  const uint64_t left = stored_size - used;
  return left > most_space_kept(options.source_size) ? options.preferred_padding : left;
}

void put_synchsafe(ByteWriter& out, uint64_t value) {
  for (int shift = 21; shift >= 0; shift -= 7) out.u8((value >> shift) & 0x7F);
}

// "ID3" (or "3DI" for the footer), version 4.0, flags, size.
void put_header(ByteWriter& out, std::string_view magic, uint8_t flags, uint64_t size) {
  out.chars(magic);
  out.u8(4);
  out.u8(0);
  out.u8(flags);
  put_synchsafe(out, size);
}

}  // namespace

Result<std::vector<uint8_t>> Id3v2Tag::render(const WriteOptions& options) const {
  std::vector<uint8_t> out;
  if (auto rendered = render_into(out, options); !rendered) {
    return unexpected(std::move(rendered).error());
  }
  return out;
}

Result<void> Id3v2Tag::render_into(std::vector<uint8_t>& bytes, const WriteOptions& options,
                                   size_t spare) const {
  if (options.id3v2_version != 4) {
    return unexpected(Error::encode_failed(std::nullopt, "ID3v2 tags are written as version 2.4"));
  }
  // The first year frame of a tag whose date parts were merged holds the
  // merged date.
  bool merged_date_left = std::any_of(frames_.begin(), frames_.end(), [](const id3v2::Frame& f) {
    return f.state == id3v2::FrameState::MergedIntoDate;
  });
  std::vector<id3v2::V24Frame> frames;
  frames.reserve(frames_.size());
  uint64_t size = 0;
  for (const id3v2::Frame& frame : frames_) {
    const bool takes_merged_date = merged_date_left && id3v2::is_year_frame(frame);
    if (takes_merged_date) merged_date_left = false;
    auto converted = id3v2::to_v24(frame, takes_merged_date);
    if (!converted) continue;
    if (converted->body_size() >= kSynchsafeLimit) return unexpected(Error::too_much_data());
    size += kFrameHeaderSize + converted->body_size();
    frames.push_back(std::move(*converted));
  }
  if (frames.empty()) return {};

  const bool footer = header_.has_footer();
  const uint64_t padding =
      footer ? 0 : padding_after(Id3v2Header::kSize + size, stored_size_, options);
  size += padding;
  if (size >= kSynchsafeLimit) return unexpected(Error::too_much_data());

  uint8_t flags = header_.experimental() ? kExperimentalFlag : 0;
  if (footer) flags |= kFooterFlag;
  ByteWriter out(std::move(bytes),
                 static_cast<size_t>(Id3v2Header::kSize * (footer ? 2 : 1) + size) + spare);
  put_header(out, "ID3", flags, size);
  for (const id3v2::V24Frame& frame : frames) {
    out.chars(frame.id);
    put_synchsafe(out, frame.body_size());
    out.u16be(frame.flags);
    out.bytes(frame.header_extension);
    out.bytes(frame.data.span());
    out.bytes(frame.image.span());
  }
  if (footer) {
    put_header(out, "3DI", flags, size);
  } else {
    out.zeros(static_cast<size_t>(padding));
  }
  bytes = std::move(out).take();
  return {};
}

}  // namespace tagsmith::engine
