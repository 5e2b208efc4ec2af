/*
 * Reads the metadata at the front of a FLAC stream into a list of block positions and one parsed
 * tag. After the leading ID3v2 tags, a BlockChain checks the marker and STREAMINFO in read_head,
 * then read_block runs until a block carries the last flag. Between calls the chain keeps the
 * position of the next header and sometimes its bytes, fetched along with the previous body.
 * Parsed comments and pictures collect in TagBlocks and are joined into one VorbisComments once
 * the chain has ended. An error from any step ends the whole read.
 */
#include "engine/flac/flac_metadata.h"

#include <cstring>
#include <span>
#include <string_view>

#include "engine/id3v2/leading_tags.h"
#include "engine/io/block_pool.h"
#include "engine/io/byte_reader.h"
#include "engine/io/stream_read.h"
#include "engine/vorbis/flac_picture.h"
#include "engine/vorbis/vorbis_comment_reader.h"

namespace tagsmith::engine {
namespace {

constexpr size_t kBlockHeaderSize = 4;
constexpr std::string_view kMarker = "fLaC";
// The marker, the STREAMINFO block and the header of the block after it.
constexpr size_t kHeadSize =
    kMarker.size() + kBlockHeaderSize + kStreamInfoLength + kBlockHeaderSize;

Error flac_error(std::string_view description) {
  return Error::bad_data(FileType::Flac, description);
}

struct BlockHeader {
  uint8_t type = 0;
  bool last = false;
  uint32_t length = 0;
};

// Needs at least four bytes. The bytes 84 00 00 28 (hex) give type 4, last set, and a length of
// 40.
BlockHeader parse_block_header(std::span<const uint8_t> bytes) {
  ByteReader reader(bytes);
  const uint8_t first = reader.u8();
  return {static_cast<uint8_t>(first & 0x7F), (first & 0x80) != 0, reader.u24be()};
}

// The bodies of the blocks that are parsed: the first comment block and the
// picture blocks.
struct TagBlocks {
  // Once set, is_tag_block turns down further comment blocks, so the first one is never
  // overwritten.
  std::optional<VorbisComments> comments;
  std::vector<FlacPicture> pictures;
};

// Gives whether the block became part of the tag. A picture keeps its bytes
// in the memory of `body`.
Result<bool> parse_tag_block(uint8_t type, const SharedBytes& body, TagBlocks& tags,
                             const ReadOptions& options) {
  // A damaged comment block fails the read in either parsing mode, while a damaged picture fails
  // it only in strict mode.
  if (type == static_cast<uint8_t>(FlacBlockType::VorbisComment)) {
    ByteReader reader(body);
    auto comments = parse_vorbis_comments(reader, options);
    if (!comments) return unexpected(std::move(comments).error());
    const auto rest = reader.rest();
    // Keeps what lies behind the parsed comments, so that a save can append it to the rendered
    // block again.
    if (!rest.empty()) comments->set_trailing_bytes({rest.begin(), rest.end()});
    tags.comments = std::move(*comments);
    return true;
  }
  // Every type but the comment type lands here, so callers must filter with is_tag_block first.
  auto picture = parse_flac_picture_sharing(body);
  if (picture) {
    tags.pictures.push_back(std::move(*picture));
    return true;
  }
  if (options.parsing_mode == ParsingMode::Strict) return unexpected(std::move(picture).error());
  // The block keeps the role Other, and a save copies it as stored.
  return false;
}

bool is_tag_block(uint8_t type, const TagBlocks& tags, const ReadOptions& options) {
  if (!options.read_tags) return false;
  if (type == static_cast<uint8_t>(FlacBlockType::VorbisComment)) return !tags.comments;
  return type == static_cast<uint8_t>(FlacBlockType::Picture) && options.read_pictures;
}

// Walks the block chain from "fLaC" to the last block. Each block costs one
// read at most: the header of the next block is read together with the body
// of the one before whenever that body is read.
class BlockChain {
 public:
  BlockChain(ByteStream& stream, uint64_t total, const ReadOptions& options)
      : stream_(stream), total_(total), options_(options) {}

  // "fLaC" and the STREAMINFO block at `start`.
  Result<void> read_head(uint64_t start, FlacMetadata& metadata);
  // The next block; call while !done().
  Result<void> read_block(FlacMetadata& metadata);
  bool done() const noexcept { return last_; }
  uint64_t position() const noexcept { return position_; }
  TagBlocks& tags() noexcept { return tags_; }

 private:
  ByteStream& stream_;
  uint64_t total_;
  const ReadOptions& options_;
  // Offset of the next block header; after the last block, the start of the audio.
  uint64_t position_ = 0;
  bool last_ = false;
  // Holds the next block's header only while next_is_read_ is true.
  std::array<uint8_t, kBlockHeaderSize> next_{};
  bool next_is_read_ = false;
  // Kept apart from tags_.comments, which stays empty when tags are not read, although the first
  // comment block must be marked even then.
  bool comment_seen_ = false;
  TagBlocks tags_;
};

Result<void> BlockChain::read_head(uint64_t start, FlacMetadata& metadata) {
  if (auto moved = stream_.seek(start); !moved) return unexpected(std::move(moved).error());
  // One read covers 46 bytes: 4 of marker, 4 of header, 34 of STREAMINFO and 4 of the following
  // header. A stream that ends after 42 is still accepted here, so a short read is judged piece by
  // piece below.
  std::array<uint8_t, kHeadSize> head{};
  auto got = read_up_to(stream_, head);
  if (!got) return unexpected(std::move(got).error());
  if (*got < kMarker.size() || std::memcmp(head.data(), kMarker.data(), kMarker.size()) != 0) {
    return unexpected(flac_error("File is missing the \"fLaC\" stream marker"));
  }
  if (*got < kMarker.size() + kBlockHeaderSize) return unexpected(Error::io(kUnexpectedEof));
  const BlockHeader info = parse_block_header(std::span(head).subspan(kMarker.size()));
  if (info.type != static_cast<uint8_t>(FlacBlockType::StreamInfo)) {
    return unexpected(flac_error("The first metadata block is not STREAMINFO"));
  }
  if (info.length != kStreamInfoLength) {
    return unexpected(flac_error("The STREAMINFO block has an invalid length"));
  }
  constexpr size_t kInfoEnd = kMarker.size() + kBlockHeaderSize + kStreamInfoLength;
  if (*got < kInfoEnd) return unexpected(Error::io(kUnexpectedEof));
  // The body starts at 42 - 34 = 8, behind the marker and the block header.
  std::memcpy(metadata.stream_info.data(), head.data() + kInfoEnd - kStreamInfoLength,
              kStreamInfoLength);
  metadata.blocks.push_back({0, info.last, start + kMarker.size(), info.length});
  // When STREAMINFO is the last block, these four bytes are not a block header, but done() then
  // keeps read_block from using them.
  next_is_read_ = *got == kHeadSize;
  if (next_is_read_) std::memcpy(next_.data(), head.data() + kInfoEnd, kBlockHeaderSize);
  position_ = start + kInfoEnd;
  last_ = info.last;
  return {};
}

Result<void> BlockChain::read_block(FlacMetadata& metadata) {
  // STREAMINFO counts towards the limit, which also bounds a long chain of tiny blocks.
  if (metadata.blocks.size() == kMaxFlacBlocks) return unexpected(Error::too_much_data());
  // The header is not in memory when the previous body was skipped or the stream ended before a
  // full header was read.
  if (!next_is_read_) {
    if (auto moved = stream_.seek(position_); !moved) return unexpected(std::move(moved).error());
    if (auto read = read_exact(stream_, next_); !read) return unexpected(std::move(read).error());
  }
  next_is_read_ = false;
  const BlockHeader header = parse_block_header(next_);
  const uint64_t offset = position_;
  const uint64_t body_start = offset + kBlockHeaderSize;
  if (header.type == static_cast<uint8_t>(FlacBlockType::Forbidden)) {
    return unexpected(flac_error("Found a metadata block of the forbidden type 127"));
  }
  // The min keeps the subtraction from wrapping when the header ends beyond the known size. With a
  // total of 1000 and a body at 990, a length of 10 passes and 11 fails. Testing this before the
  // body buffer is allocated keeps a false length from claiming memory.
  if (header.length > total_ - std::min(body_start, total_)) {
    return unexpected(flac_error("A metadata block extends past the end of the data"));
  }
  metadata.blocks.push_back({header.type, header.last, offset, header.length});
  // This reference is used until the end of the method, so nothing may be added to the block list
  // after this point.
  FlacBlock& block = metadata.blocks.back();
  if (header.type == static_cast<uint8_t>(FlacBlockType::VorbisComment) && !comment_seen_) {
    block.role = FlacBlockRole::Comment;  // also when tags are not read
    comment_seen_ = true;
  }
  // The chain moves on before the body is looked at, so a block that is not parsed can return
  // early without its body being read.
  last_ = header.last;
  position_ = body_start + header.length;
  if (!is_tag_block(header.type, tags_, options_)) return {};

  if (auto moved = stream_.seek(body_start); !moved) return unexpected(std::move(moved).error());
  // A body of 500 bytes is read as 504, taking in the next header, unless this block is the last.
  const size_t with_next = header.length + (last_ ? 0 : kBlockHeaderSize);
  FillableBytes body(with_next);
  auto n = read_up_to(stream_, body.span());
  if (!n) return unexpected(std::move(n).error());
  // Only a cut-off body is an error here. If just the next header is incomplete, the next call
  // tries to read it and reports the failure.
  if (*n < header.length) return unexpected(Error::io(kUnexpectedEof));
  if (!last_ && *n == with_next) {
    std::memcpy(next_.data(), body.span().data() + header.length, kBlockHeaderSize);
    next_is_read_ = true;
  }
  // Sharing only the body's length hides the next header from the parser, which would otherwise
  // take it for trailing bytes. The header has to be copied out before this, since the buffer is
  // given away.
  auto parsed = parse_tag_block(header.type, std::move(body).share(header.length), tags_, options_);
  if (!parsed) return unexpected(std::move(parsed).error());
  // The role is set only after a successful parse, because a save with edited pictures drops the
  // blocks that have it.
  if (*parsed && header.type == static_cast<uint8_t>(FlacBlockType::Picture)) {
    block.role = FlacBlockRole::Picture;
  }
  return {};
}

}  // namespace

Result<FlacMetadata> read_flac_metadata(ByteStream& stream, const ReadOptions& options) {
  FlacMetadata metadata;
  auto total = stream.size();
  if (!total) return unexpected(std::move(total).error());
  // Reading starts at the stream's current position, and the recorded offsets follow from it.
  const uint64_t start = stream.position();
  auto leading = read_leading_id3v2(stream, start, options);
  if (!leading) return unexpected(std::move(leading).error());
  metadata.id3v2 = std::move(leading->tag);
  metadata.id3v2_offset = start;
  metadata.marker_offset = leading->end;

  BlockChain chain(stream, *total, options);
  if (auto head = chain.read_head(leading->end, metadata); !head) {
    return unexpected(std::move(head).error());
  }
  // Does not run at all when STREAMINFO is the last block. A chain that never sets the last flag
  // ends in an error, at the end of the data or at the block limit.
  while (!chain.done()) {
    if (auto block = chain.read_block(metadata); !block) {
      return unexpected(std::move(block).error());
    }
  }
  metadata.audio_offset = chain.position();

  TagBlocks& tags = chain.tags();
  if (tags.comments || !tags.pictures.empty()) {
    // Picture blocks without a comment block: a tag as read, with no vendor
    // string of its own (the file has none to keep).
    metadata.comments = std::make_unique<VorbisComments>(
        tags.comments ? std::move(*tags.comments) : VorbisComments(std::string(), {}));
    // Pictures join the tag in file order, whether they stood before or after the comment block.
    for (FlacPicture& picture : tags.pictures) {
      metadata.comments->add_block_picture(std::move(picture));
    }
    metadata.comments->set_picture_home(PictureHome::Blocks);
  }
  return metadata;
}

}  // namespace tagsmith::engine
