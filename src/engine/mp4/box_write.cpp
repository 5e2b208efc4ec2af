/*
 * Encodes 32-bit box headers and size fields in big-endian order. Results either go into the
 * caller's buffer or come back as a Splice, which pairs a range of the file with its replacement
 * bytes. A nonzero result of room_for is a size append_free_box can take.
 */
#include "engine/mp4/box_write.h"

#include "engine/io/byte_writer.h"
#include "engine/io/stream_read.h"

namespace tagsmith::engine::mp4 {

namespace {

void put_header(std::vector<uint8_t>& out, uint32_t size, const FourCC& type) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(size >> shift));
  out.insert(out.end(), type.begin(), type.end());
}

}  // namespace

Result<void> append_box_header(std::vector<uint8_t>& out, uint64_t size, const FourCC& type) {
  if (size > UINT32_MAX) return unexpected(Error::too_much_data());
  put_header(out, static_cast<uint32_t>(size), type);
  return {};
}

void append_free_box(std::vector<uint8_t>& out, uint64_t size) {
  // A free box is at most as large as the space it fills inside a box whose
  // size was checked, so its size fits the 32-bit field.
  put_header(out, static_cast<uint32_t>(size), box::kFree);
  out.resize(out.size() + static_cast<size_t>(size - kMinBoxSize), 0);
}

Result<std::optional<Splice>> size_field_splice(const BoxHeader& box, uint64_t new_size) {
  if (box.size_to_end) return std::optional<Splice>{};
  ByteWriter field;
  // The 64-bit field follows the 4-byte size and 4-byte type, hence offset + 8. Either splice
  // replaces a field with one of equal length, so nothing after it moves.
  if (box.has_large_size()) {
    field.u64be(new_size);
    return std::optional<Splice>(Splice{{box.offset + 8, 8}, std::move(field).take()});
  }
  if (new_size > UINT32_MAX) return unexpected(Error::too_much_data());
  field.u32be(static_cast<uint32_t>(new_size));
  return std::optional<Splice>(Splice{{box.offset, 4}, std::move(field).take()});
}

Result<void> close_open_box(std::vector<uint8_t>& copy, uint64_t copy_offset,
                            const BoxHeader& box) {
  auto field = close_open_box(box);
  if (!field) return unexpected(std::move(field).error());
  // Turns a file offset into an index: a copy from 900 and a box at 1000 give index 100. The box
  // must not start before copy_offset, and its first four bytes must lie in the copy.
  const size_t at = static_cast<size_t>(box.offset - copy_offset);
  std::copy(field->bytes.begin(), field->bytes.end(),
            copy.begin() + static_cast<std::ptrdiff_t>(at));
  return {};
}

Result<Splice> close_open_box(const BoxHeader& box) {
  if (box.size > UINT32_MAX) return unexpected(Error::too_much_data());
  std::vector<uint8_t> field;
  for (int shift = 24; shift >= 0; shift -= 8) {
    field.push_back(static_cast<uint8_t>(box.size >> shift));
  }
  return Splice{{box.offset, 4}, std::move(field)};
}

Result<std::vector<uint8_t>> read_source(ByteStream& source, ByteRange range) {
  if (auto moved = source.seek(range.offset); !moved) return unexpected(std::move(moved).error());
  return read_vector(source, range.length);
}

std::optional<uint64_t> room_for(uint64_t available, uint64_t needed) noexcept {
  // Tested before the subtraction, which would wrap. With 100 available, 92 needed leaves 8 and
  // 100 leaves 0, while 95 leaves 5 and is refused.
  if (needed > available) return std::nullopt;
  const uint64_t room = available - needed;
  if (room != 0 && room < kMinBoxSize) return std::nullopt;
  return room;
}

}  // namespace tagsmith::engine::mp4
