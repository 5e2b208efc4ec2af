// Builders of the short samples the sniffer tests use, each from the
// published layout of its format: only as much as a signature needs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tagsmith::sniff::samples {

using Sample = std::vector<uint8_t>;

// The bytes of a string literal, embedded NULs included.
template <size_t N>
Sample bytes(const char (&text)[N]) {
  return Sample(text, text + N - 1);
}

inline Sample text(std::string_view chars) {
  return Sample(chars.begin(), chars.end());
}

inline Sample operator+(Sample a, const Sample& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline void put_le(Sample& out, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void put_be(Sample& out, uint64_t value, size_t width) {
  for (size_t i = width; i-- > 0;) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void set_le(Sample& out, size_t offset, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) out[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// One ZIP local file header with its data. With `descriptor`, the header
// holds no sizes (flag bit 3) and a data descriptor follows the data.
inline Sample zip_entry(std::string_view name, std::string_view content, uint16_t method = 0,
                        bool descriptor = false) {
  Sample out = bytes("PK\x03\x04");
  put_le(out, 20, 2);                       // version needed
  put_le(out, descriptor ? 0x0008 : 0, 2);  // flags
  put_le(out, method, 2);
  put_le(out, 0, 4);  // time and date
  put_le(out, 0, 4);  // CRC-32 (not checked)
  put_le(out, descriptor ? 0 : content.size(), 4);
  put_le(out, descriptor ? 0 : content.size(), 4);
  put_le(out, name.size(), 2);
  put_le(out, 0, 2);  // extra field
  out = out + text(name) + text(content);
  if (descriptor) {
    out = out + bytes("PK\x07\x08");
    put_le(out, 0, 4);
    put_le(out, content.size(), 4);
    put_le(out, content.size(), 4);
  }
  return out;
}

// Deflated bytes stand-in: the sniffer never inflates, so any bytes do.
inline constexpr std::string_view kDeflated = "\xCB\x48\xCD\xC9\xC9\x07\x00";

// An Office Open XML package whose parts come in this order.
inline Sample open_xml(std::string_view main_part) {
  return zip_entry("[Content_Types].xml", kDeflated, 8) + zip_entry("_rels/.rels", kDeflated, 8) +
         zip_entry(main_part, kDeflated, 8);
}

// A compound file (version 3, 512-byte sectors) whose directory holds the
// root storage, with `root_class` as its CLSID, and streams of these names.
// Sector 0 is the allocation table; the directory's sectors are chained in
// reverse physical order, so that only a reader following the chain finds
// them all. `looping` points the last directory sector back at the first.
inline Sample compound_file(const std::vector<std::string>& streams,
                            std::string_view root_class = {}, bool looping = false) {
  constexpr size_t kSector = 512;
  constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
  constexpr uint32_t kFatSector = 0xFFFFFFFD;
  constexpr uint32_t kFree = 0xFFFFFFFF;
  const size_t entries = streams.size() + 1;
  const uint32_t directory_sectors = static_cast<uint32_t>((entries + 3) / 4);

  Sample out(kSector * (2 + directory_sectors), 0);
  const Sample signature = bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
  std::copy(signature.begin(), signature.end(), out.begin());
  set_le(out, 0x18, 0x003E, 2);             // minor version
  set_le(out, 0x1A, 3, 2);                  // major version
  set_le(out, 0x1C, 0xFFFE, 2);             // byte order
  set_le(out, 0x1E, 9, 2);                  // sector shift
  set_le(out, 0x20, 6, 2);                  // mini sector shift
  set_le(out, 0x2C, 1, 4);                  // allocation table sectors
  set_le(out, 0x30, directory_sectors, 4);  // the first directory sector
  set_le(out, 0x38, 4096, 4);
  set_le(out, 0x3C, kEndOfChain, 4);
  set_le(out, 0x44, kEndOfChain, 4);
  set_le(out, 0x4C, 0, 4);  // the allocation table is sector 0
  for (size_t i = 1; i < 109; ++i) set_le(out, 0x4C + i * 4, kFree, 4);

  auto sector_at = [&](uint32_t number) { return (number + 1) * kSector; };
  for (uint32_t i = 0; i < kSector / 4; ++i) set_le(out, sector_at(0) + i * 4, kFree, 4);
  set_le(out, sector_at(0), kFatSector, 4);
  // Directory sector d (0-based in chain order) is physical sector
  // directory_sectors - d.
  for (uint32_t d = 0; d < directory_sectors; ++d) {
    const uint32_t physical = directory_sectors - d;
    const uint32_t next = d + 1 < directory_sectors ? physical - 1
                          : looping                 ? directory_sectors
                                                    : kEndOfChain;
    set_le(out, sector_at(0) + physical * 4, next, 4);
  }

  for (size_t e = 0; e < entries; ++e) {
    const uint32_t physical = directory_sectors - static_cast<uint32_t>(e / 4);
    const size_t at = sector_at(physical) + (e % 4) * 128;
    const std::string name = e == 0 ? "Root Entry" : streams[e - 1];
    for (size_t c = 0; c < name.size(); ++c) set_le(out, at + c * 2, name[c], 2);
    set_le(out, at + 0x40, (name.size() + 1) * 2, 2);
    out[at + 0x42] = e == 0 ? 5 : 2;  // root storage, stream
    out[at + 0x43] = 1;               // black
    for (size_t link : {0x44, 0x48, 0x4C}) set_le(out, at + link, kFree, 4);
    if (e == 0) std::copy(root_class.begin(), root_class.end(), out.begin() + at + 0x50);
  }
  // Unused entries of the last directory sector are empty.
  return out;
}

// An EBML header with the usual elements around DocType.
inline Sample ebml(std::string_view doc_type) {
  Sample body = bytes("\x42\x86\x81\x01\x42\xF7\x81\x01\x42\xF2\x81\x04\x42\xF3\x81\x08");
  body = body + bytes("\x42\x82");
  body.push_back(static_cast<uint8_t>(0x80 | doc_type.size()));
  body = body + text(doc_type) + bytes("\x42\x87\x81\x04\x42\x85\x81\x02");
  Sample out = bytes("\x1A\x45\xDF\xA3");
  out.push_back(static_cast<uint8_t>(0x80 | body.size()));
  return out + body;
}

// A file type box.
inline Sample ftyp(std::string_view major, const std::vector<std::string_view>& compatible) {
  Sample out;
  put_be(out, 16 + 4 * compatible.size(), 4);
  out = out + text("ftyp") + text(major) + bytes("\0\0\x02\0");
  for (std::string_view brand : compatible) out = out + text(brand);
  return out;
}

// The first page of an Ogg stream holding one packet.
inline Sample ogg_first_page(std::string_view packet) {
  Sample out = bytes("OggS\0\x02");
  out.resize(out.size() + 8 + 4 + 4 + 4, 0);  // granule, serial, sequence, CRC
  out.push_back(1);
  out.push_back(static_cast<uint8_t>(packet.size()));
  return out + text(packet);
}

// An MZ executable with a PE header whose COFF characteristics are these.
inline Sample pe_image(uint16_t characteristics) {
  Sample out(0x40, 0);
  out[0] = 'M';
  out[1] = 'Z';
  set_le(out, 0x3C, 0x40, 4);
  out = out + bytes("PE\0\0");
  put_le(out, 0x8664, 2);          // machine
  put_le(out, 1, 2);               // sections
  out.resize(out.size() + 12, 0);  // time stamp, symbol table
  put_le(out, 0xF0, 2);            // optional header size
  put_le(out, characteristics, 2);
  return out;
}

}  // namespace tagsmith::sniff::samples
