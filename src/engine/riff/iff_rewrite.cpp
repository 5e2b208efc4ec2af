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

// The chunk that holds the tag: id, size, the tag and a pad byte after an
// odd size. No bytes for an empty tag.
Result<std::vector<uint8_t>> tag_chunk(std::span<const uint8_t> tag, SizeOrder order,
                                       const WriteOptions& options) {
  if (tag.empty()) return std::vector<uint8_t>{};
  if (tag.size() > kMaxSizeField) return unexpected(Error::too_much_data());
  ByteWriter out(tag.size() + 9);
  out.chars(options.uppercase_id3v2_chunk ? "ID3 " : "id3 ");
  put_size(out, order, static_cast<uint32_t>(tag.size()));
  out.bytes(tag);
  if (tag.size() % 2 != 0) out.u8(0);
  return std::move(out).take();
}

// The splice that adds a tag chunk to a form without one.
Splice added_chunk(const IffForm& form, std::vector<uint8_t> chunk) {
  if (form.chunks.empty()) return {ByteRange{kFormHeaderSize, 0}, std::move(chunk)};
  const IffChunk& last = form.chunks.back();
  if (last.open_ended) return {ByteRange{last.offset, 0}, std::move(chunk)};
  if (last.end() > form.data_size) {
    // The last chunk lacks its pad byte: supply it before the new chunk.
    chunk.insert(chunk.begin(), uint8_t{0});
  }
  return {ByteRange{stored_range(last, form.data_size).end(), 0}, std::move(chunk)};
}

}  // namespace

Result<std::vector<Splice>> IffFormLayout::splices_for(const SpliceRequest& request) const {
  const NativeTag* id3v2 = request.tags.primary;
  std::vector<Splice> splices;
  if (!id3v2) return splices;

  auto rendered = id3v2->render(request.options);
  if (!rendered) return unexpected(std::move(rendered).error());
  auto chunk = tag_chunk(*rendered, kind_.size_order, request.options);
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
