// Builds ID3v2 tags byte by byte for the tests, in the layouts of versions
// 2.2, 2.3 and 2.4.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tagsmith::engine::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

inline Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

inline Bytes synchsafe(uint32_t n) {
  return {uint8_t((n >> 21) & 0x7F), uint8_t((n >> 14) & 0x7F), uint8_t((n >> 7) & 0x7F),
          uint8_t(n & 0x7F)};
}
inline Bytes be32(uint32_t n) {
  return {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
}

// A frame with its header: 3-byte ID and size in ID3v2.2; 4-byte ID, size
// (synchsafe in 2.4, unless plain_size) and flags in 2.3 and 2.4.
inline Bytes frame(uint8_t major, std::string_view id, const Bytes& body, uint16_t flags = 0,
                   bool plain_size = false) {
  const auto size = static_cast<uint32_t>(body.size());
  if (major == 2) {
    return join({bytes_of(id), {uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)}, body});
  }
  const Bytes size_bytes = major == 4 && !plain_size ? synchsafe(size) : be32(size);
  return join({bytes_of(id), size_bytes, {uint8_t(flags >> 8), uint8_t(flags)}, body});
}

// A tag: header, then `body` (extended header and frames), then padding and,
// when the footer flag 0x10 is set in a 2.4 tag, the footer.
inline Bytes tag(uint8_t major, const Bytes& body, uint8_t flags = 0, size_t padding = 0) {
  const auto size = static_cast<uint32_t>(body.size() + padding);
  Bytes out = join({bytes_of("ID3"), {major, 0, flags}, synchsafe(size), body, Bytes(padding, 0)});
  if (major == 4 && (flags & 0x10)) {
    out = join({out, bytes_of("3DI"), {major, 0, flags}, synchsafe(size)});
  }
  return out;
}

// Encoding byte followed by already encoded text.
inline Bytes text_body(uint8_t encoding, const Bytes& text) {
  return join({{encoding}, text});
}
inline Bytes latin1_text(std::string_view text) {
  return text_body(0, bytes_of(text));
}

// UTF-16 code units of ASCII text, in either byte order, optionally with a BOM.
inline Bytes utf16(std::string_view ascii, bool little_endian, bool bom = true) {
  Bytes out;
  if (bom) out = little_endian ? Bytes{0xFF, 0xFE} : Bytes{0xFE, 0xFF};
  for (char c : ascii) {
    const auto unit = static_cast<uint8_t>(c);
    out.push_back(little_endian ? unit : 0);
    out.push_back(little_endian ? 0 : unit);
  }
  return out;
}

// The unsynchronisation scheme: 0x00 after every 0xFF.
inline Bytes unsynchronise(const Bytes& data) {
  Bytes out;
  for (uint8_t b : data) {
    out.push_back(b);
    if (b == 0xFF) out.push_back(0x00);
  }
  return out;
}

inline Bytes zlib_compress(const Bytes& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  compress(out.data(), &size, data.data(), static_cast<uLong>(data.size()));
  out.resize(size);
  return out;
}

// A zlib stream that needs a preset dictionary to inflate.
inline Bytes zlib_compress_with_dictionary(const Bytes& data, const Bytes& dictionary) {
  z_stream z{};
  deflateInit(&z, Z_DEFAULT_COMPRESSION);
  deflateSetDictionary(&z, dictionary.data(), static_cast<uInt>(dictionary.size()));
  Bytes out(deflateBound(&z, static_cast<uLong>(data.size())));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace tagsmith::engine::testing
