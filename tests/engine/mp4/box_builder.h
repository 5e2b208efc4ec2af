// Building MP4 boxes byte by byte for the tests: every case states the exact
// layout it reads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace tagsmith::engine::mp4::testing {

using Bytes = std::vector<uint8_t>;

// Writes `value` big-endian into the `width` bytes at out[at].
inline void set_be(Bytes& out, size_t at, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) {
    out[at + i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
  }
}
inline void put_be(Bytes& out, uint64_t value, size_t width) {
  const size_t at = out.size();
  out.resize(at + width);
  set_be(out, at, value, width);
}
inline Bytes be32(uint32_t value) {
  Bytes out(4);
  set_be(out, 0, value, 4);
  return out;
}
inline Bytes be16(uint16_t value) {
  Bytes out(2);
  set_be(out, 0, value, 2);
  return out;
}
inline Bytes text(std::string_view chars) {
  return Bytes(chars.begin(), chars.end());
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
  size_t total = 0;
  for (const Bytes& part : parts) total += part.size();
  Bytes out(total);
  size_t at = 0;
  for (const Bytes& part : parts) {
    std::copy(part.begin(), part.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    at += part.size();
  }
  return out;
}

// A box header of `header_size` bytes (8 or 16) with its name at byte 4,
// followed by the payload; the size fields are left to the caller.
inline Bytes boxed(std::string_view type, size_t header_size, const Bytes& payload) {
  Bytes out(header_size + payload.size());
  std::copy(type.begin(), type.end(), out.begin() + 4);
  std::copy(payload.begin(), payload.end(), out.begin() + static_cast<std::ptrdiff_t>(header_size));
  return out;
}

// A box with a 32-bit size. `type` is four bytes: "moov", "\xA9" "nam".
inline Bytes box(std::string_view type, const Bytes& payload) {
  Bytes out = boxed(type, 8, payload);
  set_be(out, 0, out.size(), 4);
  return out;
}
// A box whose 32-bit size is 1, followed by a 64-bit size.
inline Bytes box64(std::string_view type, const Bytes& payload) {
  Bytes out = boxed(type, 16, payload);
  set_be(out, 0, 1, 4);
  set_be(out, 8, out.size(), 8);
  return out;
}
// A box whose size is 0: it extends to the end of its parent.
inline Bytes box_to_end(std::string_view type, const Bytes& payload) {
  return boxed(type, 8, payload);
}
inline Bytes full_box(std::string_view type, uint32_t version_flags, const Bytes& payload) {
  return box(type, cat({be32(version_flags), payload}));
}

inline Bytes data_atom(uint32_t type_code, const Bytes& payload, uint32_t locale = 0) {
  return box("data", cat({be32(type_code), be32(locale), payload}));
}
inline Bytes utf8_data(std::string_view value) {
  return data_atom(1, text(value));
}

// An item atom of ilst with its children (data atoms, usually).
inline Bytes item(std::string_view name, std::initializer_list<Bytes> children) {
  return box(name, cat(children));
}
inline Bytes freeform(std::string_view mean, std::string_view name,
                      std::initializer_list<Bytes> data) {
  return box("----",
             cat({full_box("mean", 0, text(mean)), full_box("name", 0, text(name)), cat(data)}));
}
// trkn and disk: two reserved bytes, number, total, (trkn only) two more.
inline Bytes pair_data(uint16_t number, uint16_t total) {
  return data_atom(0, cat({be16(0), be16(number), be16(total), be16(0)}));
}

inline Bytes ftyp() {
  return box("ftyp", cat({text("M4A "), be32(0), text("M4A isom")}));
}
inline Bytes mvhd() {
  // version 0: times, time scale 1000, duration 5000, then the fixed rest.
  return full_box("mvhd", 0, cat({be32(0), be32(0), be32(1000), be32(5000), Bytes(80, 0)}));
}
inline Bytes hdlr() {
  return full_box("hdlr", 0, cat({be32(0), text("mdir"), text("appl"), Bytes(9, 0)}));
}
// meta in the ISO form (version and flags first) or the QuickTime form.
inline Bytes meta(const Bytes& children, bool full_box_form = true) {
  return full_box_form ? box("meta", cat({be32(0), children})) : box("meta", children);
}
inline Bytes ilst(std::initializer_list<Bytes> items) {
  return box("ilst", cat(items));
}
inline Bytes udta_with(const Bytes& ilst_box) {
  return box("udta", meta(cat({hdlr(), ilst_box})));
}
inline Bytes moov(std::initializer_list<Bytes> children) {
  return box("moov", cat(children));
}

// A whole file: ftyp, moov (mvhd, udta/meta/hdlr/ilst) and a small mdat.
inline Bytes m4a_with_items(std::initializer_list<Bytes> items) {
  return cat({ftyp(), moov({mvhd(), udta_with(ilst(items))}), box("mdat", Bytes(16, 0))});
}

}  // namespace tagsmith::engine::mp4::testing
