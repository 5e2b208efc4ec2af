/*
 * Turns a form's new size into one splice that overwrites the stored size field with as many
 * bytes, so nothing behind it moves.
 */
#include "engine/riff/form_size_field.h"

#include <utility>

#include "engine/io/byte_writer.h"

namespace tagsmith::engine {

Result<Splice> form_size_splice(const IffForm& form, SizeOrder order, uint64_t new_size) {
  // `order` plays no part here: the ds64 size is little-endian.
  if (form.large_size_field) {
    ByteWriter field(8);
    field.u64le(new_size);
    return Splice{ByteRange{*form.large_size_field, 8}, std::move(field).take()};
  }
  constexpr uint64_t kSizeFieldOffset = 4;
  // Checked before the casts below, which would otherwise wrap: 4294967296 would be stored as 0.
  if (new_size > UINT32_MAX) return unexpected(Error::too_much_data());
  ByteWriter field(4);
  if (order == SizeOrder::LittleEndian) {
    field.u32le(static_cast<uint32_t>(new_size));
  } else {
    field.u32be(static_cast<uint32_t>(new_size));
  }
  return Splice{ByteRange{kSizeFieldOffset, 4}, std::move(field).take()};
}

}  // namespace tagsmith::engine
