// Laying the header packets of a logical stream out on new pages, the way
// the encoders do (libogg's flush): the identification packet alone on the
// first page, then the comment packet and the header packets after it from
// a fresh page, at most 255 lacing values a page, or as many as asked for
// each page. A page on which a packet ends has granule position 0, one that
// only carries part of a packet -1.
//
// What followed the last header packet on its page (the rest: packets after
// the headers, or the beginning of one) gets a page of its own after the
// header pages, as the codecs want the first audio packet on a fresh page,
// with the granule position its page had (which belongs to the last packet
// that ended there), or -1 when no packet ends in it. The last page keeps
// the end-of-stream flag of the page it replaces.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tagsmith::engine {

// One header packet: `bytes`, then the first `padding` bytes of
// `padding_source` followed by zeros up to `padding` in all.
struct OggHeaderPacket {
  std::span<const uint8_t> bytes;
  std::span<const uint8_t> padding_source;
  uint64_t padding = 0;

  uint64_t size() const noexcept { return bytes.size() + padding; }
};

struct OggHeaderInput {
  uint32_t serial = 0;
  uint32_t first_sequence = 0;
  OggHeaderPacket identification;
  // The comment packet and the header packets after it, in order.
  std::vector<OggHeaderPacket> packets;
  // How many lacing values each of their pages holds; empty for 255 on
  // every page but the last. Otherwise each count is 1 to 255 and they add
  // up to the packets' lacing values (header_lacing).
  std::vector<size_t> segments_per_page;
  std::span<const uint8_t> rest_segments;
  std::span<const uint8_t> rest_body;
  uint64_t rest_granule = 0;
  bool ends_stream = false;
};

struct OggHeaderShape {
  uint64_t pages = 0;
  uint64_t bytes = 0;  // the pages' length together
  bool operator==(const OggHeaderShape&) const = default;
};

// The number of lacing values of the packets.
uint64_t header_lacing(const std::vector<OggHeaderPacket>& packets) noexcept;

// How many pages the layout takes and how long they are, without building
// them.
OggHeaderShape header_shape(const OggHeaderInput& input) noexcept;

// The pages one after the other in one allocation of their exact length
// (header_shape), each with its checksum set, and where each ends.
struct OggPageRun {
  std::vector<uint8_t> bytes;
  std::vector<size_t> ends;

  size_t count() const noexcept { return ends.size(); }
  size_t start_of(size_t page) const noexcept { return page == 0 ? 0 : ends[page - 1]; }
};
OggPageRun header_page_run(const OggHeaderInput& input);

// The same pages, each as its bytes.
std::vector<std::vector<uint8_t>> header_pages(const OggHeaderInput& input);

}  // namespace tagsmith::engine
