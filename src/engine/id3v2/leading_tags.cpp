/*
 * Walks over the tags at the start of a file header by header, moving the end on by each header's
 * total size. Only the first tag is parsed, and only when tags are wanted.
 */
#include "engine/id3v2/leading_tags.h"

#include <array>
#include <span>

#include "engine/id3v2/id3v2_header.h"
#include "engine/id3v2/id3v2_tag.h"
#include "engine/io/stream_read.h"

namespace tagsmith::engine {

Result<LeadingId3v2> read_leading_id3v2(ByteStream& stream, uint64_t start,
                                        const ReadOptions& options) {
  LeadingId3v2 leading;
  leading.end = start;
  for (int count = 0; count < kMaxLeadingId3v2Tags; ++count) {
    if (auto moved = stream.seek(leading.end); !moved) return unexpected(std::move(moved).error());
    std::array<uint8_t, Id3v2Header::kSize> bytes{};
    auto got = read_up_to(stream, bytes);
    if (!got) return unexpected(std::move(got).error());
    const auto header = parse_id3v2_header(std::span<const uint8_t>(bytes.data(), *got));
    if (!header) break;
    if (count == 0 && options.read_tags) {
      // The probe has consumed the header, which read_id3v2_tag expects to read itself.
      if (auto moved = stream.seek(leading.end); !moved) {
        return unexpected(std::move(moved).error());
      }
      auto tag = read_id3v2_tag(stream, options);
      if (!tag) return unexpected(std::move(tag).error());
      leading.tag = std::move(*tag);
    }
    leading.end += header->total_size();
  }
  // The stream need not stand at `end` now, so a caller has to seek there before reading the data.
  return leading;
}

}  // namespace tagsmith::engine
