#include "engine/riff/iff_rewrite.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/io/byte_writer.h"
#include "engine/riff/form_size_field.h"
#include "engine/tag_format.h"

namespace tagsmith::engine {
namespace {

constexpr uint64_t kFormHeaderSize = 12;
constexpr uint64_t kMaxSizeField = UINT32_MAX;

void put_size(ByteWriter& out, SizeOrder order, uint32_t size) {
  if (order == SizeOrder::LittleEndian) {
    out.u32le(size);
  } else {
    out.u32be(size);
  }
}

// The bytes a chunk occupies in the data. A last chunk whose pad byte is
// missing ends with the data.
ByteRange stored_range(const IffChunk& chunk, uint64_t data_size) noexcept {
  return {chunk.offset, std::min(chunk.end(), data_size) - chunk.offset};
}

// Where the form ends in the data: after its last chunk, or where its stored
// size says when that lies further in (zero padding inside the form), but
// never past the data.
uint64_t form_end(const IffForm& form) noexcept {
  const uint64_t last_chunk_end = form.chunks.empty()
                                      ? kFormHeaderSize
                                      : stored_range(form.chunks.back(), form.data_size).end();
  const uint64_t declared_end = std::min(form.declared_end(), form.data_size);
  return std::max(last_chunk_end, declared_end);
}

// Whether a chunk added after the form's last chunk must first supply the
// pad byte that the last chunk lacks.
bool last_chunk_lacks_pad(const IffForm& form) noexcept {
  if (form.chunks.empty() || form.chunks.back().open_ended) return false;
  return form.chunks.back().end() > form.data_size;
}

// The chunk that holds the tag: id, size, the tag and a pad byte after an
// odd size, after a pad byte for the chunk before it when `pad_first`. The
// tag is rendered straight into the chunk's bytes (a huge picture is not
// copied once more). No bytes for an empty tag.
Result<std::vector<uint8_t>> tag_chunk(const NativeTag& tag, SizeOrder order,
                                       const WriteOptions& options, bool pad_first) {
  ByteWriter head(9);
  if (pad_first) head.u8(0);
  const size_t size_at = head.size() + 4;
  head.chars(options.uppercase_id3v2_chunk ? "ID3 " : "id3 ");
  put_size(head, order, 0);
  std::vector<uint8_t> chunk = std::move(head).take();
  const size_t tag_start = chunk.size();
  if (auto rendered = tag.render_into(chunk, options, 1); !rendered) {
    return unexpected(std::move(rendered).error());
  }
  const size_t tag_size = chunk.size() - tag_start;
  if (tag_size == 0) return std::vector<uint8_t>{};
  if (tag_size > kMaxSizeField) return unexpected(Error::too_much_data());
  ByteWriter out(std::move(chunk), 1);
  if (order == SizeOrder::LittleEndian) {
    out.patch_u32le(size_at, static_cast<uint32_t>(tag_size));
  } else {
    out.patch_u32be(size_at, static_cast<uint32_t>(tag_size));
  }
  if (tag_size % 2 != 0) out.u8(0);
  return std::move(out).take();
}

// The splice that adds a tag chunk to a form without one (the chunk made
// with pad_first when last_chunk_lacks_pad).
Splice added_chunk(const IffForm& form, std::vector<uint8_t> chunk) {
  if (form.chunks.empty()) return {ByteRange{kFormHeaderSize, 0}, std::move(chunk)};
  const IffChunk& last = form.chunks.back();
  if (last.open_ended) return {ByteRange{last.offset, 0}, std::move(chunk)};
  return {ByteRange{stored_range(last, form.data_size).end(), 0}, std::move(chunk)};
}

}  // namespace

Result<std::vector<Splice>> IffFormLayout::splices_for(const SpliceRequest& request) const {
  const NativeTag* id3v2 = request.tags.primary;
  std::vector<Splice> splices;
  if (!id3v2) return splices;

  const bool replaces_chunk = std::any_of(form_.chunks.begin(), form_.chunks.end(),
                                          [](const IffChunk& c) { return is_id3v2_chunk(c); });
  auto chunk = tag_chunk(*id3v2, kind_.size_order, request.options,
                         !replaces_chunk && last_chunk_lacks_pad(form_));
  if (!chunk) return unexpected(std::move(chunk).error());

  std::vector<Splice> chunk_splices;
  for (const IffChunk& stored : form_.chunks) {
    if (!is_id3v2_chunk(stored)) continue;
    // The first ID3 chunk takes the new one; the others go.
    std::vector<uint8_t> bytes = chunk_splices.empty() ? std::move(*chunk) : std::vector<uint8_t>{};
    chunk_splices.push_back({stored_range(stored, form_.data_size), std::move(bytes)});
  }
  if (chunk_splices.empty() && !chunk->empty()) {
    // The walk that reads the file back takes no more chunks than this (an
    // open-ended audio chunk aside).
    const auto sized_chunks = std::count_if(form_.chunks.begin(), form_.chunks.end(),
                                            [](const IffChunk& c) { return !c.open_ended; });
    if (static_cast<size_t>(sized_chunks) + 1 > kind_.max_chunks) {
      return unexpected(Error::encode_failed(kind_.file_type, "too many chunks to add one"));
    }
    chunk_splices.push_back(added_chunk(form_, std::move(*chunk)));
  }

  int64_t growth = 0;
  for (const Splice& splice : chunk_splices) {
    growth += static_cast<int64_t>(splice.bytes.size()) - static_cast<int64_t>(splice.range.length);
  }
  if (growth != 0) {
    const auto new_form_size =
        static_cast<uint64_t>(static_cast<int64_t>(form_end(form_)) + growth) - 8;
    auto field = form_size_splice(form_, kind_.size_order, new_form_size);
    if (!field) return unexpected(std::move(field).error());
    splices.push_back(std::move(*field));
  }
  for (Splice& splice : chunk_splices) splices.push_back(std::move(splice));
  return splices;
}

}  // namespace tagsmith::engine
