// Builds Ogg pages and streams byte by byte, and the header packets of
// Vorbis, Opus and Speex.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ogg/ogg_crc.h"
#include "vorbis/comment_builder.h"

namespace tagsmith::engine::testing {

inline constexpr uint8_t kContinued = 0x01;
inline constexpr uint8_t kBeginsStream = 0x02;

struct PageParts {
  uint8_t header_type = 0;
  uint32_t serial = 0x1234;
  uint32_t sequence = 0;
  uint64_t granule = 0;
  // For a well-formed page these lengths add up to the size of `body`: page_bytes writes both as
  // they stand and compares nothing.
  std::vector<uint8_t> lacing;
  Bytes body;
};

// One page with its checksum.
inline Bytes page_bytes(const PageParts& parts) {
  Bytes out = bytes_of("OggS");
  out.push_back(0);
  out.push_back(parts.header_type);
  for (int shift = 0; shift < 64; shift += 8)
    out.push_back(static_cast<uint8_t>(parts.granule >> shift));
  put_u32le(out, parts.serial);
  put_u32le(out, parts.sequence);
  // The checksum is taken with its own field at zero, then written over it. The field starts at
  // byte 22: 4 of magic, 1 version, 1 type, 8 granule position, 4 serial and 4 sequence.
  put_u32le(out, 0);
  // The count is a single byte, so a page can hold 255 lacing values at most.
  out.push_back(static_cast<uint8_t>(parts.lacing.size()));
  append(out, parts.lacing);
  append(out, parts.body);
  const uint32_t crc = ogg_crc(out);
  for (size_t i = 0; i < 4; ++i) out[22 + i] = static_cast<uint8_t>(crc >> (8 * i));
  return out;
}

// Lays packets out on pages of one stream, at most `segments_per_page`
// lacing values a page; a packet may start on a fresh page only if asked.
struct StreamLayout {
  uint32_t serial = 0x1234;
  uint32_t first_sequence = 0;
  size_t segments_per_page = 255;
  bool packet_per_page = true;  // each packet starts a new page
};

inline std::vector<PageParts> paginate(const std::vector<Bytes>& packets,
                                       const StreamLayout& layout = {}) {
  std::vector<PageParts> pages;
  PageParts page;
  page.serial = layout.serial;
  page.sequence = layout.first_sequence;
  page.header_type = kBeginsStream;
  bool inside_packet = false;
  // Stores the page and readies the next one. `inside_packet` has to be set before the call, as it
  // decides whether the next page is marked as continued.
  auto flush = [&] {
    pages.push_back(page);
    page.lacing.clear();
    page.body.clear();
    page.sequence += 1;
    page.header_type = inside_packet ? kContinued : 0;
  };
  for (const Bytes& packet : packets) {
    if (layout.packet_per_page && !page.lacing.empty()) {
      inside_packet = false;
      flush();
    }
    size_t at = 0;
    // A value below 255 ends the packet, so one whose size is a multiple of 255 closes with a 0:
    // 510 bytes give 255, 255, 0 and an empty packet a single 0.
    while (true) {
      if (page.lacing.size() == layout.segments_per_page) {
        // `at` is 0 when the page was already full before the packet began; the next page then
        // starts with a fresh packet and is not marked as continued.
        inside_packet = at > 0;
        flush();
      }
      const size_t length = std::min<size_t>(255, packet.size() - at);
      page.lacing.push_back(static_cast<uint8_t>(length));
      page.body.insert(page.body.end(), packet.begin() + static_cast<std::ptrdiff_t>(at),
                       packet.begin() + static_cast<std::ptrdiff_t>(at + length));
      at += length;
      if (length < 255) break;
    }
  }
  inside_packet = false;
  // Without packets nothing is flushed, and the result is empty.
  if (!page.lacing.empty()) flush();
  return pages;
}

inline Bytes concatenate(const std::vector<PageParts>& pages) {
  Bytes out;
  for (const PageParts& page : pages) append(out, page_bytes(page));
  return out;
}

// --- codec header packets -------------------------------------------------

inline Bytes vorbis_identification(uint8_t channels = 2, uint32_t rate = 44100,
                                   uint32_t version = 0) {
  Bytes out = bytes_of(std::string_view("\x01vorbis", 7));
  put_u32le(out, version);
  out.push_back(channels);
  put_u32le(out, rate);
  // The maximum, nominal and minimum bitrate; 0 leaves one unset.
  put_u32le(out, 0);
  put_u32le(out, 128000);
  put_u32le(out, 0);
  out.push_back(0xB8);  // block sizes 256 and 2048
  out.push_back(0x01);  // framing bit
  return out;
}

inline Bytes vorbis_comment_packet(const Bytes& comment, bool framing = true) {
  Bytes out;
  out.reserve(8 + comment.size());
  append(out, std::string_view("\x03vorbis", 7));
  append(out, comment);
  if (framing) out.push_back(0x01);
  return out;
}

inline Bytes opus_head(uint8_t channels = 2, uint8_t family = 0, uint8_t version = 1,
                       const Bytes& mapping = {}) {
  Bytes out = bytes_of("OpusHead");
  out.push_back(version);
  out.push_back(channels);
  // Low byte first: 0x38 + 0x01 * 256 = 312.
  out.push_back(0x38);  // pre-skip 312
  out.push_back(0x01);
  put_u32le(out, 48000);
  out.push_back(0);  // output gain
  out.push_back(0);
  out.push_back(family);
  // Written as given, so tests can leave out or damage the table that family 1 needs: stream
  // count, coupled count, then one index for each channel.
  append(out, mapping);
  return out;
}

inline Bytes opus_tags(const Bytes& comment) {
  Bytes out;
  out.reserve(8 + comment.size());
  append(out, "OpusTags");
  append(out, comment);
  return out;
}

inline Bytes speex_header(int32_t rate = 16000, int32_t channels = 1, int32_t mode = 1) {
  Bytes out = bytes_of("Speex   ");
  std::string version = "speex-1.2";
  version.resize(20, '\0');
  append(out, version);
  // The second field is the header size: 8 bytes of magic, 20 of version and 13 fields of 4 make
  // 80.
  for (const int32_t field : {1, 80, rate, mode, 4, channels, -1, 320, 0, 1, 0, 0, 0}) {
    put_u32le(out, static_cast<uint32_t>(field));
  }
  return out;
}

}  // namespace tagsmith::engine::testing
