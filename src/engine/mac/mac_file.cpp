#include "engine/mac/mac_file.h"

#include <array>

#include "engine/id3v2/id3v2_header.h"
#include "engine/id3v2/id3v2_tag.h"
#include "engine/io/stream_read.h"
#include "engine/mac/mac_header.h"
#include "engine/trailing/trailing_tags.h"

namespace tagsmith::engine {
namespace {

struct LeadingTag {
  std::unique_ptr<NativeTag> tag;  // nullptr when there is none (or tags are not read)
  uint64_t end = 0;                // where the data behind it starts
};

// An ID3v2 tag that some taggers put before the "MAC " header.
Result<LeadingTag> read_leading_id3v2(ByteStream& stream, const ReadOptions& options) {
  std::array<uint8_t, Id3v2Header::kSize> head{};
  auto got = read_up_to(stream, head);
  if (!got) return unexpected(std::move(got).error());
  const auto header = parse_id3v2_header(std::span<const uint8_t>(head.data(), *got));
  if (!header) return LeadingTag{};
  LeadingTag leading;
  leading.end = header->total_size();
  if (!options.read_tags) return leading;
  if (auto rewound = stream.seek(0); !rewound) return unexpected(std::move(rewound).error());
  auto tag = read_id3v2_tag(stream, options);
  if (!tag) return unexpected(std::move(tag).error());
  leading.tag = std::move(*tag);
  return leading;
}

}  // namespace

Result<ReadResult> read_monkeys_audio_file(ByteStream& stream, const ReadOptions& options) {
  auto size = stream.size();
  if (!size) return unexpected(std::move(size).error());
  if (auto rewound = stream.seek(0); !rewound) return unexpected(std::move(rewound).error());
  auto leading = read_leading_id3v2(stream, options);
  if (!leading) return unexpected(std::move(leading).error());
  auto header = read_mac_header(stream, leading->end, *size);
  if (!header) return unexpected(std::move(header).error());

  ReadResult result;
  result.file_type = FileType::Ape;
  if (leading->tag) result.tags.push_back(std::move(leading->tag));
  if (!options.read_tags) return result;
  auto trailing = read_trailing_tags(stream, header->audio_start, options);
  if (!trailing) return unexpected(std::move(trailing).error());
  if (trailing->ape) result.tags.push_back(std::move(trailing->ape));
  if (trailing->id3v1) result.tags.push_back(std::move(trailing->id3v1));
  return result;
}

}  // namespace tagsmith::engine
