/*
 * Builds the splices that write a new comment tag into an Ogg stream's header pages. splices_for
 * renders the comment packet, gathers it with the stored header packets and the rest of the last
 * page in an OggHeaderInput, has the padding and page cuts settled by fit_header_layout, and
 * builds the pages from the result. place_pages then spreads those pages over the byte ranges of
 * the old ones, and renumbering splices follow only when the page count changed. check_source
 * compares a source with the same page records the splices take their offsets from.
 */
#include "engine/ogg/ogg_layout.h"

#include <algorithm>
#include <array>

#include "engine/io/byte_reader.h"
#include "engine/io/stream_read.h"
#include "engine/ogg/ogg_comment_packet.h"
#include "engine/ogg/ogg_header_fit.h"
#include "engine/ogg/ogg_header_pages.h"
#include "engine/ogg/ogg_renumber.h"
#include "engine/vorbis/vorbis_comments.h"

namespace tagsmith::engine {
namespace {

// The splices that put the new pages in the places of the old ones: old
// page i takes new page i, the last old page every new page after it too.
// Old pages next to each other make one splice.
std::vector<Splice> place_pages(const OggHeaders& headers, OggPageRun pages) {
  const std::vector<OggPageRecord>& old = headers.pages;
  std::vector<Splice> splices;
  size_t next_page = 0;
  for (size_t first = 0; first < old.size();) {
    size_t last = first;
    while (last + 1 < old.size() && old[last].end() == old[last + 1].offset) ++last;
    Splice splice{{old[first].offset, old[last].end() - old[first].offset}, {}};
    // With old pages 0 and 1 adjacent, page 2 apart and five new pages, the first splice takes new
    // pages 0 and 1 and the second takes 2 to 4. With only two new pages the second splice gets no
    // bytes and just removes old page 2.
    const size_t until = last + 1 == old.size() ? pages.count() : std::min(last + 1, pages.count());
    if (next_page < until) {
      const size_t from = pages.start_of(next_page);
      const size_t to = pages.ends[until - 1];
      if (from == 0 && to == pages.bytes.size()) {
        // Every page in one run, the usual case: the pages, which may hold
        // a huge picture, are not copied.
        splice.bytes = std::move(pages.bytes);
      } else {
        splice.bytes.assign(pages.bytes.begin() + static_cast<std::ptrdiff_t>(from),
                            pages.bytes.begin() + static_cast<std::ptrdiff_t>(to));
      }
      // Moving the whole run out empties pages.bytes, but next_page then equals pages.count(),
      // which counts ends, so later rounds do not read it.
      next_page = until;
    }
    splices.push_back(std::move(splice));
    first = last + 1;
  }
  return splices;
}

}  // namespace

Result<void> OggLayout::check_source(ByteStream& source, FileType file_type) const {
  for (const OggPageRecord& page : headers_.pages) {
    std::array<uint8_t, OggPage::kHeaderSize> head{};
    if (auto read = read_exact_at(source, page.offset, head); !read) return read;
    ByteReader reader(head);
    // The 10 bytes skipped are version, header type and granule position. Bodies are not read: the
    // stored checksum stands for them.
    const bool same = reader.chars(4) == "OggS" && reader.skip(10) &&
                      reader.u32le() == headers_.serial && reader.u32le() == page.sequence &&
                      reader.u32le() == page.checksum;
    if (!same) return unexpected(data_changed(file_type));
  }
  return {};
}

Result<std::vector<Splice>> OggLayout::splices_for(const SpliceRequest& request) const {
  std::vector<Splice> splices;
  if (!request.tags.primary) return splices;
  const auto* comments = dynamic_cast<const VorbisComments*>(request.tags.primary);
  if (!comments) {
    return unexpected(Error::encode_failed(codec_.type, "unexpected Vorbis comment model"));
  }
  // Tested after the missing-tag return, so a save without a comment tag still succeeds on a
  // refused stream.
  if (refusal_) return unexpected(*refusal_);
  if (headers_.pages.empty()) {
    return unexpected(Error::encode_failed(codec_.type, "no header pages were read"));
  }

  auto packet = render_comment_packet(codec_, *comments, headers_.vendor);
  if (!packet) return unexpected(std::move(packet).error());
  const OggPageRecord& last_page = headers_.pages.back();
  OggHeaderInput input;
  input.serial = headers_.serial;
  input.first_sequence = headers_.pages.front().sequence;
  input.identification.bytes = headers_.identification;
  // The input holds views, so packet and headers_ must outlive header_page_run.
  input.packets.push_back({packet->content, packet->padding, 0});
  if (!codec_.setup_magic.empty()) input.packets.push_back({headers_.setup, {}, 0});
  input.rest_segments = headers_.rest_segments;
  input.rest_body = headers_.rest_body;
  input.rest_granule = last_page.granule_position;
  input.ends_stream = last_page.ends_stream();
  // The cap is tested after this call because size() counts the padding too.
  fit_header_layout(input, headers_.pages, kMaxOggPacketSize);
  if (input.packets.front().size() > kMaxOggPacketSize) return unexpected(Error::too_much_data());

  OggPageRun pages = header_page_run(input);
  const size_t page_count = pages.count();
  splices = place_pages(headers_, std::move(pages));
  if (page_count != headers_.pages.size()) {
    // The difference wraps modulo 2^32: going from 3 pages to 2 gives 0xFFFFFFFF, and adding that
    // to sequence 10 gives 9.
    const uint32_t delta =
        static_cast<uint32_t>(page_count) - static_cast<uint32_t>(headers_.pages.size());
    auto renumbered = renumber_later_pages(request.source, headers_.following_offset(),
                                           headers_.source_size, headers_.serial, delta, splices);
    if (!renumbered) return unexpected(std::move(renumbered).error());
  }
  return splices;
}

}  // namespace tagsmith::engine
