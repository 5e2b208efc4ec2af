#include "engine/ogg/ogg_layout.h"

#include <algorithm>
#include <array>

#include "engine/edit/same_bytes.h"
#include "engine/io/byte_reader.h"
#include "engine/io/stream_read.h"
#include "engine/ogg/ogg_comment_packet.h"
#include "engine/ogg/ogg_header_fit.h"
#include "engine/ogg/ogg_header_pages.h"
#include "engine/ogg/ogg_renumber.h"
#include "engine/vorbis/vorbis_comments.h"

namespace tagsmith::engine {
namespace {

// The source must still hold the header pages the layout was read from.
Result<void> check_source(ByteStream& source, uint64_t size, const OggHeaders& headers,
                          FileType type) {
  const Error changed = Error::encode_failed(type, "the data changed since it was read");
  if (size < headers.following_offset()) return unexpected(changed);
  for (const OggPageRecord& page : headers.pages) {
    std::array<uint8_t, OggPage::kHeaderSize> head{};
    if (auto read = read_exact_at(source, page.offset, head); !read) return read;
    ByteReader reader(head);
    const bool same = reader.chars(4) == "OggS" && reader.skip(10) &&
                      reader.u32le() == headers.serial && reader.u32le() == page.sequence &&
                      reader.u32le() == page.checksum;
    if (!same) return unexpected(changed);
  }
  return {};
}

// The splices that put the new pages in the places of the old ones: old
// page i takes new page i, the last old page every new page after it too.
// Old pages next to each other make one splice.
Result<std::vector<Splice>> place_pages(ByteStream& source, const OggHeaders& headers,
                                        OggPageRun pages) {
  const std::vector<OggPageRecord>& old = headers.pages;
  std::vector<Splice> splices;
  size_t next_page = 0;
  for (size_t first = 0; first < old.size();) {
    size_t last = first;
    while (last + 1 < old.size() && old[last].end() == old[last + 1].offset) ++last;
    Splice splice{{old[first].offset, old[last].end() - old[first].offset}, {}};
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
      next_page = until;
    }
    auto same = rewrites_same_bytes(source, splice);
    if (!same) return unexpected(std::move(same).error());
    if (!*same) splices.push_back(std::move(splice));
    first = last + 1;
  }
  return splices;
}

}  // namespace

Result<EditPlan> OggLayout::plan_save(const SaveRequest& request) const {
  const VorbisComments* comments = nullptr;
  for (const auto& tag : request.tags) {
    if (tag->format() == TagFormat::VorbisComments) {
      comments = dynamic_cast<const VorbisComments*>(tag.get());
      if (!comments) {
        return unexpected(Error::encode_failed(codec_.type, "unexpected Vorbis comment model"));
      }
    } else if (!tag->is_empty()) {
      return unexpected(Error::unsupported_tag());
    }
  }
  auto size = request.source.size();
  if (!size) return unexpected(std::move(size).error());
  EditPlan plan;
  plan.source_size = *size;
  if (!comments) return plan;
  if (refusal_) return unexpected(*refusal_);
  if (headers_.pages.empty()) {
    return unexpected(Error::encode_failed(codec_.type, "no header pages were read"));
  }
  if (auto checked = check_source(request.source, *size, headers_, codec_.type); !checked) {
    return unexpected(std::move(checked).error());
  }

  auto packet = render_comment_packet(codec_, *comments, headers_.vendor);
  if (!packet) return unexpected(std::move(packet).error());
  const OggPageRecord& last_page = headers_.pages.back();
  OggHeaderInput input;
  input.serial = headers_.serial;
  input.first_sequence = headers_.pages.front().sequence;
  input.identification.bytes = headers_.identification;
  input.packets.push_back({packet->content, packet->padding, 0});
  if (!codec_.setup_magic.empty()) input.packets.push_back({headers_.setup, {}, 0});
  input.rest_segments = headers_.rest_segments;
  input.rest_body = headers_.rest_body;
  input.rest_granule = last_page.granule_position;
  input.ends_stream = last_page.ends_stream();
  fit_header_layout(input, headers_.pages, kMaxOggPacketSize);
  if (input.packets.front().size() > kMaxOggPacketSize) return unexpected(Error::too_much_data());

  OggPageRun pages = header_page_run(input);
  const size_t page_count = pages.count();
  auto placed = place_pages(request.source, headers_, std::move(pages));
  if (!placed) return unexpected(std::move(placed).error());
  plan.splices = std::move(*placed);
  if (page_count != headers_.pages.size()) {
    const uint32_t delta =
        static_cast<uint32_t>(page_count) - static_cast<uint32_t>(headers_.pages.size());
    auto renumbered = renumber_later_pages(request.source, headers_.following_offset(), *size,
                                           headers_.serial, delta, plan.splices);
    if (!renumbered) return unexpected(std::move(renumbered).error());
  }
  return plan;
}

}  // namespace tagsmith::engine
