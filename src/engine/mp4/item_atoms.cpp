/*
 * Builds the bytes of ilst item atoms, both new ones and stored ones whose size changes. New atoms
 * are assembled from the inside out: data atoms come first, then an item or freeform atom whose
 * size is summed from its finished children before its header is written. Stored atoms are copied
 * and only their size field is rewritten, so the other header bytes survive. Nothing here touches
 * a stream; results are returned as vectors or appended to the caller's.
 */
#include "engine/mp4/item_atoms.h"

#include <cstdlib>

#include "engine/io/byte_writer.h"

namespace tagsmith::engine::mp4 {
namespace {

void box_header(ByteWriter& out, uint64_t size, const FourCC& type) {
  // Item atoms live in an ilst whose size is checked to fit 32 bits when it
  // is rendered; an atom past that is refused there.
  out.u32be(static_cast<uint32_t>(size > UINT32_MAX ? 0 : size));
  out.bytes(type);
}

// The 12 is the 8-byte box header plus the four zero bytes before the text, so a 4-character text
// gives a box of 16 bytes.
void full_box_text(ByteWriter& out, const FourCC& type, std::string_view text) {
  box_header(out, 12 + text.size(), type);
  out.u32be(0);
  out.chars(text);
}

uint64_t total_size(std::span<const std::vector<uint8_t>> children) {
  uint64_t size = 0;
  for (const auto& child : children) size += child.size();
  return size;
}

// Writes the size of a stored box into its header: the 64-bit field when it
// has one, the 32-bit field otherwise.
void patch_size(std::vector<uint8_t>& bytes, const BoxHeader& header, uint64_t size) {
  // The 32-bit field keeps its 1, which sends a decoder to these eight big-endian bytes: size
  // 0x1234 puts 0x12 in bytes[14] and 0x34 in bytes[15].
  if (header.has_large_size()) {
    for (size_t i = 0; i < 8; ++i) bytes[8 + i] = static_cast<uint8_t>(size >> (8 * (7 - i)));
    return;
  }
  const uint32_t size32 = static_cast<uint32_t>(size > UINT32_MAX ? 0 : size);
  for (size_t i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(size32 >> (8 * (3 - i)));
}

}  // namespace

std::vector<uint8_t> data_atom(uint32_t type_code, std::span<const uint8_t> value) {
  ByteWriter out(data_atom_header(type_code, value.size()), value.size());
  out.bytes(value);
  return std::move(out).take();
}

// The size already counts the value, so the caller must put exactly `value_size` bytes after this
// header.
std::vector<uint8_t> data_atom_header(uint32_t type_code, uint64_t value_size) {
  ByteWriter out(kDataAtomHeaderSize);
  box_header(out, kDataAtomHeaderSize + value_size, box::kData);
  // The mask keeps the top byte of the word, outside the type code, at zero.
  out.u32be(type_code & 0xFFFFFF);
  out.u32be(0);
  return std::move(out).take();
}

std::vector<uint8_t> item_atom_header(const FourCC& type, uint64_t size) {
  ByteWriter out(8);
  box_header(out, size, type);
  return std::move(out).take();
}

std::vector<uint8_t> resized_header(std::span<const uint8_t> header_bytes, const BoxHeader& header,
                                    uint64_t size) {
  // A shorter span could put the size writes out of bounds.
  if (header_bytes.size() != header.header_size) std::abort();
  std::vector<uint8_t> bytes(header_bytes.begin(), header_bytes.end());
  patch_size(bytes, header, size);
  return bytes;
}

std::vector<uint8_t> item_atom(const FourCC& type, std::span<const std::vector<uint8_t>> children) {
  const uint64_t size = 8 + total_size(children);
  ByteWriter out(static_cast<size_t>(size));
  box_header(out, size, type);
  for (const auto& child : children) out.bytes(child);
  return std::move(out).take();
}

std::vector<uint8_t> freeform_atom(std::string_view mean, std::string_view name,
                                   std::span<const std::vector<uint8_t>> children) {
  // With a 4-byte mean, a 4-byte name and one 20-byte child: 8 + 16 + 16 + 20 = 60.
  const uint64_t size = 8 + 12 + mean.size() + 12 + name.size() + total_size(children);
  ByteWriter out(static_cast<size_t>(size));
  box_header(out, size, box::kFreeform);
  full_box_text(out, box::kMean, mean);
  full_box_text(out, box::kName, name);
  for (const auto& child : children) out.bytes(child);
  return std::move(out).take();
}

std::vector<uint8_t> with_child_inserted(std::span<const uint8_t> atom, const BoxHeader& header,
                                         size_t at, std::span<const uint8_t> child) {
  // `at` counts from the start of the atom: header_size inserts before the first child,
  // atom.size() after the last. Anything lower would split the header.
  if (at < header.header_size || at > atom.size() || atom.size() != header.size) std::abort();
  std::vector<uint8_t> bytes;
  bytes.reserve(atom.size() + child.size());
  bytes.insert(bytes.end(), atom.begin(), atom.begin() + static_cast<std::ptrdiff_t>(at));
  bytes.insert(bytes.end(), child.begin(), child.end());
  bytes.insert(bytes.end(), atom.begin() + static_cast<std::ptrdiff_t>(at), atom.end());
  patch_size(bytes, header, bytes.size());
  return bytes;
}

void append_with_explicit_size(std::vector<uint8_t>& out, std::span<const uint8_t> atom,
                               const BoxHeader& header) {
  const size_t at = out.size();
  out.insert(out.end(), atom.begin(), atom.end());
  // A size of 0 would claim whatever is appended next. The header_size test leaves out a damaged
  // rest, which has no size field to overwrite.
  if (header.size_to_end && header.header_size >= 8 && atom.size() <= UINT32_MAX) {
    for (size_t i = 0; i < 4; ++i) {
      out[at + i] = static_cast<uint8_t>(atom.size() >> (8 * (3 - i)));
    }
  }
}

}  // namespace tagsmith::engine::mp4
