/*
 * Plans how a save rewrites the metadata of a FLAC file, as splices over the old bytes. The
 * leading ID3v2 range is handled first; the Vorbis comments then go to a MetadataPlanner, which
 * works in a fixed order: render the new bodies, place them among the stored blocks, size the
 * padding, and describe the outcome as kept and new bytes. Rendering has to come first because the
 * sequence moves the finished bodies out of the planner. Stored blocks are handled by offset and
 * length, so their contents are not loaded.
 */
#include "engine/flac/flac_layout.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/flac/flac_region.h"
#include "engine/io/byte_reader.h"
#include "engine/io/byte_writer.h"
#include "engine/io/stream_read.h"
#include "engine/vorbis/vorbis_comments.h"

namespace tagsmith::engine {
namespace {

constexpr uint64_t kBlockHeaderSize = 4;
constexpr std::string_view kMarker = "fLaC";

constexpr uint8_t type_code(FlacBlockType type) {
  return static_cast<uint8_t>(type);
}

// One block of the new metadata: a stored block or a new body.
struct NewBlock {
  uint8_t type = 0;
  // Points into the layout's block list, so the layout must outlive this block. Null means that
  // body holds the content.
  const FlacBlock* stored = nullptr;
  std::vector<uint8_t> body;

  uint64_t length() const noexcept { return stored ? stored->length : body.size(); }
};

// The top bit of the first byte is the last-block flag and the other seven are the type: a final
// block of type 4 starts with 0x84. The length must fit 24 bits, which the limits checked on new
// bodies and on padding ensure.
std::vector<uint8_t> block_header(uint8_t type, bool last, uint64_t length) {
  ByteWriter out(kBlockHeaderSize);
  out.u8(static_cast<uint8_t>((last ? 0x80 : 0) | type));
  out.u24be(static_cast<uint32_t>(length));
  return std::move(out).take();
}

// The vendor string at the start of a stored comment block; empty when the
// block is too short to hold the one its length announces.
Result<std::string> stored_vendor(ByteStream& source, const FlacBlock& block) {
  std::array<uint8_t, 4> length_bytes{};
  if (block.length < length_bytes.size()) return std::string();
  if (auto read = read_exact_at(source, block.offset + kBlockHeaderSize, length_bytes); !read) {
    return unexpected(std::move(read).error());
  }
  // Lengths inside a Vorbis comment are little-endian, unlike the big-endian length in the block
  // header.
  const uint32_t length = ByteReader(length_bytes).u32le();
  // The earlier size test keeps this subtraction from wrapping. In a block of 40 bytes a vendor
  // string may take up to 36.
  if (length > block.length - length_bytes.size()) return std::string();
  std::string vendor(length, '\0');
  // Continues from the stream position left by the read above, right behind the length field.
  auto read = read_exact(source, std::span(reinterpret_cast<uint8_t*>(vendor.data()), length));
  if (!read) return unexpected(std::move(read).error());
  return vendor;
}

class MetadataPlanner {
 public:
  MetadataPlanner(const FlacLayout& layout, const VorbisComments& comments,
                  const SpliceRequest& request)
      : layout_(layout), comments_(comments), request_(request) {}

  // The splices that rewrite the metadata region.
  Result<std::vector<Splice>> plan();

 private:
  Result<void> render_tag_blocks();
  std::vector<NewBlock> block_sequence();
  void append_tag_blocks(std::vector<NewBlock>& blocks);
  uint64_t padding_for(uint64_t blocks_size) const;

  // These are references, so the layout, the tag and the request must all outlive the planner.
  const FlacLayout& layout_;
  const VorbisComments& comments_;
  const SpliceRequest& request_;
  // Stays unset when the file had no comment block and the tag has no fields; no comment block is
  // written then.
  std::optional<std::vector<uint8_t>> comment_body_;
  std::vector<std::vector<uint8_t>> picture_bodies_;
};

Result<void> MetadataPlanner::render_tag_blocks() {
  const auto& blocks = layout_.blocks();
  const auto stored = std::find_if(blocks.begin(), blocks.end(), [](const FlacBlock& block) {
    return block.role == FlacBlockRole::Comment;
  });
  const bool has_comment_block = stored != blocks.end();
  if (has_comment_block || !comments_.fields().empty()) {
    std::string vendor;
    // The file's vendor string is fetched when the tag carries none of its own, so that rewriting
    // the block does not lose it.
    if (!comments_.has_vendor() && has_comment_block) {
      auto read = stored_vendor(request_.source, *stored);
      if (!read) return unexpected(std::move(read).error());
      vendor = std::move(*read);
    }
    auto body = comments_.render_structure(PictureHome::Blocks, vendor);
    if (!body) return unexpected(std::move(body).error());
    // Bytes that followed the parsed comments in the old block are put back, and they count
    // towards the size limit checked next.
    const auto& trailing = comments_.trailing_bytes();
    body->insert(body->end(), trailing.begin(), trailing.end());
    if (body->size() > kMaxFlacBlockLength) return unexpected(Error::too_much_data());
    comment_body_ = std::move(*body);
  }
  // Without picture edits no bodies are rendered, and block_sequence keeps the stored picture
  // blocks instead.
  if (comments_.pictures_edited()) {
    for (const FlacPicture& picture : comments_.block_pictures()) {
      // Checked before rendering, so an oversized picture is refused without building its body.
      if (flac_picture_size(picture) > kMaxFlacBlockLength) {
        return unexpected(Error::too_much_data());
      }
      auto body = render_flac_picture(picture);
      if (!body) return unexpected(std::move(body).error());
      picture_bodies_.push_back(std::move(*body));
    }
  }
  return {};
}

void MetadataPlanner::append_tag_blocks(std::vector<NewBlock>& blocks) {
  if (comment_body_) {
    blocks.push_back({type_code(FlacBlockType::VorbisComment), nullptr, std::move(*comment_body_)});
    // A moved-from optional still holds a value; without the reset, another call would add an
    // empty comment block.
    comment_body_.reset();
  }
  for (auto& body : picture_bodies_) {
    blocks.push_back({type_code(FlacBlockType::Picture), nullptr, std::move(body)});
  }
  picture_bodies_.clear();
}

// Needs at least one stored block. With edited pictures, STREAMINFO, SEEKTABLE, comment, picture,
// PADDING becomes STREAMINFO, SEEKTABLE, new comment, new pictures; plan adds the padding
// afterwards.
std::vector<NewBlock> MetadataPlanner::block_sequence() {
  const auto& stored = layout_.blocks();
  const bool has_comment_block =
      std::any_of(stored.begin(), stored.end(),
                  [](const FlacBlock& block) { return block.role == FlacBlockRole::Comment; });
  std::vector<NewBlock> blocks;
  blocks.push_back({stored.front().type, &stored.front(), {}});  // STREAMINFO
  if (!has_comment_block) append_tag_blocks(blocks);
  for (size_t i = 1; i < stored.size(); ++i) {
    const FlacBlock& block = stored[i];
    if (block.type == type_code(FlacBlockType::Padding)) continue;
    if (block.role == FlacBlockRole::Comment) {
      append_tag_blocks(blocks);
      continue;
    }
    // A picture block that did not parse has the role Other, so it passes this test and is copied.
    if (block.role == FlacBlockRole::Picture && comments_.pictures_edited()) continue;
    blocks.push_back({block.type, &block, {}});
  }
  return blocks;
}

// The length of the PADDING block that ends the new metadata, or 0 for none
// (when the new blocks fill the old space exactly).
uint64_t MetadataPlanner::padding_for(uint64_t blocks_size) const {
  // Counts everything from the STREAMINFO header to the audio, old padding included.
  const uint64_t space = layout_.audio_offset() - layout_.blocks().front().offset;
  if (blocks_size == space) return 0;
  // The first test keeps the subtraction in the second from wrapping. With a space of 1000, blocks
  // of 900 get 100 bytes of padding (4 of header, 96 of body) and blocks of 996 get a bare header.
  // Blocks of 998 leave no room for a header, so with a preferred padding of 1024 the region grows
  // to 2026 bytes.
  if (blocks_size + kBlockHeaderSize <= space &&
      space - blocks_size - kBlockHeaderSize <= kMaxFlacBlockLength) {
    return space - blocks_size;  // header included
  }
  const uint64_t preferred =
      std::min<uint64_t>(request_.options.preferred_padding, kMaxFlacBlockLength);
  // At least a header's size even when the preferred padding is 0, so a result of 0 always means
  // no block.
  return kBlockHeaderSize + preferred;
}

Result<std::vector<Splice>> MetadataPlanner::plan() {
  if (auto rendered = render_tag_blocks(); !rendered)
    return unexpected(std::move(rendered).error());
  std::vector<NewBlock> blocks = block_sequence();
  uint64_t blocks_size = 0;
  for (const NewBlock& block : blocks) blocks_size += kBlockHeaderSize + block.length();
  const uint64_t padding = padding_for(blocks_size);
  if (padding > 0) {
    blocks.push_back({type_code(FlacBlockType::Padding), nullptr,
                      std::vector<uint8_t>(static_cast<size_t>(padding - kBlockHeaderSize), 0)});
  }
  // Counted after the padding is added, since the reader's limit applies to that block too.
  if (blocks.size() > kMaxFlacBlocks) return unexpected(Error::too_much_data());

  const uint64_t start = layout_.blocks().front().offset;
  RegionBuilder region({start, layout_.audio_offset() - start});
  for (size_t i = 0; i < blocks.size(); ++i) {
    NewBlock& block = blocks[i];
    const bool last = i + 1 == blocks.size();
    if (block.stored) {
      const FlacBlock& old = *block.stored;
      // A stored header can stay only while its last flag is still right. A SEEKTABLE that ended
      // the old chain and now precedes padding changes its first byte from 0x83 to 0x03, while its
      // body is kept.
      if (old.last == last) {
        region.keep({old.offset, kBlockHeaderSize});
      } else {
        region.add(block_header(block.type, last, old.length));
      }
      region.keep({old.offset + kBlockHeaderSize, old.length});
    } else {
      region.add(block_header(block.type, last, block.body.size()));
      region.add(std::move(block.body));
    }
  }
  return std::move(region).take();
}

}  // namespace

// The planned offsets come from an earlier read; if the marker is no longer there, splices at
// those offsets would cut into unrelated bytes.
Result<void> FlacLayout::check_source(ByteStream& source, FileType file_type) const {
  std::array<uint8_t, 4> marker{};
  if (auto read = read_exact_at(source, marker_offset_, marker); !read) return read;
  if (std::memcmp(marker.data(), kMarker.data(), marker.size()) != 0) {
    return unexpected(data_changed(file_type));
  }
  return {};
}

// The ID3v2 splice is added before the metadata splices, which matches their order in the file.
// Without a primary tag the metadata blocks are left alone.
Result<std::vector<Splice>> FlacLayout::splices_for(const SpliceRequest& request) const {
  std::vector<Splice> splices;
  for (const NativeTag* tag : request.tags.secondary) {
    if (tag->format() != TagFormat::Id3v2) continue;
    if (leading_id3v2_.empty()) {
      // Written back as read, a tag the file did not hold has no bytes.
      if (!tag->is_empty()) {
        return unexpected(
            Error::encode_failed(FileType::Flac, "cannot add a tag of a secondary format"));
      }
    } else if (tag->is_empty()) {
      // A splice without new bytes removes the range.
      splices.push_back({leading_id3v2_, {}});
    }
  }
  if (const NativeTag* tag = request.tags.primary) {
    const auto* comments = dynamic_cast<const VorbisComments*>(tag);
    if (!comments) {
      return unexpected(Error::encode_failed(FileType::Flac, "unexpected Vorbis comment model"));
    }
    auto metadata = MetadataPlanner(*this, *comments, request).plan();
    if (!metadata) return unexpected(std::move(metadata).error());
    std::move(metadata->begin(), metadata->end(), std::back_inserter(splices));
  }
  return splices;
}

}  // namespace tagsmith::engine
