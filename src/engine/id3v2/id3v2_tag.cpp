#include "engine/id3v2/id3v2_tag.h"

#include <algorithm>
#include <array>

#include "engine/id3v2/tag_parser.h"
#include "engine/io/stream_read.h"

namespace tagsmith::engine {

Result<std::unique_ptr<NativeTag>> read_id3v2_tag(ByteStream& stream, const ReadOptions& options) {
  std::array<uint8_t, Id3v2Header::kSize> head{};
  if (auto got = read_exact(stream, head); !got) return unexpected(std::move(got).error());
  const auto header = parse_id3v2_header(head);
  if (!header) return unexpected(Error::fake_tag());
  if (auto usable = check_id3v2_header(*header); !usable) {
    return unexpected(std::move(usable).error());
  }

  // The rest of the tag in one read, once the stream is known to hold it,
  // into memory its pictures stay in: they are handed on without a copy.
  auto rest = stream.read_shared(header->total_size() - Id3v2Header::kSize);
  if (!rest) return unexpected(std::move(rest).error());
  auto tag = id3v2::parse_tag_after_header(*header, *rest, options);
  if (!tag) return unexpected(std::move(tag).error());
  return std::unique_ptr<NativeTag>(std::move(*tag));
}

namespace {

// The length of the tag at the start of `bytes` (header and footer included),
// at most what they hold; 0 without a header.
size_t tag_length(std::span<const uint8_t> bytes) {
  const auto header = parse_id3v2_header(bytes);
  return header ? static_cast<size_t>(std::min<uint64_t>(header->total_size(), bytes.size())) : 0;
}

Result<std::unique_ptr<NativeTag>> parse_measured(const SharedBytes& tag,
                                                  const ReadOptions& options) {
  auto parsed = id3v2::parse_tag(tag, options);
  if (!parsed) return unexpected(std::move(parsed).error());
  return std::unique_ptr<NativeTag>(std::move(*parsed));
}

}  // namespace

// Measure first, so that only the tag itself is copied.
Result<std::unique_ptr<NativeTag>> parse_id3v2_tag(std::span<const uint8_t> bytes,
                                                   const ReadOptions& options) {
  return parse_measured(SharedBytes::copy_of(bytes.first(tag_length(bytes))), options);
}

Result<std::unique_ptr<NativeTag>> parse_shared_id3v2_tag(const SharedBytes& bytes,
                                                          const ReadOptions& options) {
  return parse_measured(bytes.slice(0, tag_length(bytes)), options);
}

}  // namespace tagsmith::engine
