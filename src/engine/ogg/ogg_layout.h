// Where the header packets of an Ogg Vorbis, Opus or Speex file sit, as its
// reader found them, and how a save rewrites them.
//
// Only the file's first logical stream is read and written. A save renders
// its comment packet (ogg_comment_packet.h) and lays the header packets out
// on new pages as the encoders do (ogg_header_pages.h): the identification
// packet alone on the first page, then the comment packet, sharing its pages
// with the Vorbis setup header; anything else that shared the last header
// page gets a page of its own. Those pages take the places of the old
// header pages, in order; extra ones go where the last old one was, and old
// ones left over go.
//
// - When padding the comment packet (cutting its padding, or adding zeros,
//   up to a bound) makes the new pages as many and exactly as long as the
//   old ones, the pages are cut like the old ones and only they are written:
//   nothing after them moves (ogg_header_fit.h).
// - Otherwise the pages are the encoders' (255 lacing values each), the
//   data after them moves, and when their number changes, every later page
//   of the stream is renumbered (ogg_renumber.h), which writes 8 bytes into
//   each of them.
//
// Other logical streams are never touched. In a multiplexed file (streams
// whose pages interleave) their pages keep their places among ours; in a
// chained file (streams one after another) everything after the first
// stream's last page stays as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/container_layout.h"
#include "engine/ogg/ogg_codecs.h"
#include "engine/ogg/ogg_packets.h"

namespace tagsmith::engine {

struct OggHeaders {
  // The length of the data the headers were read from.
  uint64_t source_size = 0;
  uint32_t serial = 0;
  // The stream's pages from its first one through the one on which the last
  // header packet ends, in file order.
  std::vector<OggPageRecord> pages;
  // Where the comment packet starts and ends in those pages.
  OggSegmentPosition comment_begin;
  OggSegmentPosition comment_end;
  // The header packets a save writes again as they are.
  std::vector<uint8_t> identification;
  std::vector<uint8_t> setup;  // Vorbis only
  // What follows the last header packet on its page (see ogg_header_pages.h).
  std::vector<uint8_t> rest_segments;
  std::vector<uint8_t> rest_body;
  // The vendor string of the stored comment structure, which a cleared tag
  // keeps.
  std::string vendor;
  // Other streams whose pages lie among the header pages (a multiplexed
  // file), by serial number; see OggPageReader::other_serials.
  std::vector<uint32_t> other_serials;

  // Where the page that follows the header pages starts (of any stream), or
  // the end of the data.
  uint64_t following_offset() const noexcept { return pages.empty() ? 0 : pages.back().end(); }
};

class OggLayout final : public ContainerLayout {
 public:
  OggLayout(const OggCodec& codec, OggHeaders headers)
      : codec_(codec), headers_(std::move(headers)) {}
  // A stream whose headers a save cannot write again (a Vorbis stream
  // without its setup header, a first page that continues a packet): a save
  // with a comment tag fails with `refusal`.
  OggLayout(const OggCodec& codec, OggHeaders headers, Error refusal)
      : codec_(codec), headers_(std::move(headers)), refusal_(std::move(refusal)) {}

  const OggCodec& codec() const noexcept { return codec_; }
  const OggHeaders& headers() const noexcept { return headers_; }
  const std::optional<Error>& refusal() const noexcept { return refusal_; }

  uint64_t source_size() const noexcept override { return headers_.source_size; }
  // The header pages must still stand where they were read, with the same
  // serial numbers, sequence numbers and checksums.
  Result<void> check_source(ByteStream& source, FileType file_type) const override;
  // The splices described above. Fail with too much data when the comment
  // packet would pass the reader's cap (kMaxOggPacketSize) or a length its
  // 32-bit field. Without a comment tag there are none.
  Result<std::vector<Splice>> splices_for(const SpliceRequest& request) const override;

 private:
  const OggCodec& codec_;
  OggHeaders headers_;
  std::optional<Error> refusal_;
};

}  // namespace tagsmith::engine
