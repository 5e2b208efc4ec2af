// What MPEG audio and ADTS files share: a search for the first frame header
// over a small window, and the layout a writer needs.
// Kept header-only so that the AAC reader shares it without linking the MPEG
// part.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/id3v2/id3v2_header.h"
#include "engine/id3v2/id3v2_tag.h"
#include "engine/id3v2/leading_tags.h"
#include "engine/io/byte_stream.h"
#include "engine/io/stream_read.h"
#include "engine/native_tag.h"
#include "engine/read_options.h"

namespace tagsmith::engine {

// Where the parts of a frame stream lie.
struct FrameStreamLayout {
  uint64_t leading_tags_end = 0;  // end of the leading ID3v2 tags; 0 without any
  uint64_t first_frame = 0;       // offset of the first frame header
  uint64_t audio_end = 0;         // where the trailing tags begin
};

template <class Header>
struct FoundFrame {
  uint64_t offset = 0;
  Header header;
};

// Looks for the first offset in [from, from + max_junk] where `parse` accepts
// the header_size bytes there (parse gives an optional Header). Reads one
// window of at most max_junk + header_size bytes, never more than the stream
// still holds.
template <class Header, class Parse>
Result<std::optional<FoundFrame<Header>>> find_frame_header(ByteStream& stream, uint64_t from,
                                                            uint32_t max_junk, size_t header_size,
                                                            Parse parse) {
  if (auto moved = stream.seek(from); !moved) return unexpected(std::move(moved).error());
  auto left = remaining_bytes(stream);
  if (!left) return unexpected(std::move(left).error());
  const uint64_t wanted = std::min<uint64_t>(uint64_t{max_junk} + header_size, *left);
  std::vector<uint8_t> window(static_cast<size_t>(wanted));
  auto got = read_up_to(stream, window);
  if (!got) return unexpected(std::move(got).error());
  const std::span<const uint8_t> bytes(window.data(), *got);
  for (size_t offset = 0; offset + header_size <= bytes.size(); ++offset) {
    if (std::optional<Header> header = parse(bytes.subspan(offset, header_size))) {
      return std::optional<FoundFrame<Header>>(FoundFrame<Header>{from + offset, *header});
    }
  }
  return std::optional<FoundFrame<Header>>{};
}

}  // namespace tagsmith::engine
