// The Ogg Vorbis, Opus and Speex write round trip on arbitrary bytes: read,
// edit the Vorbis comments (the edits chosen by the last bytes of the
// input), save into new bytes and in place, read again. A crash, a save that
// fails without a reason the layout gave, in-place and new bytes that
// differ, a save that does not read back as the edited tag, or audio bytes
// that change (other than the sequence numbers and checksums of renumbered
// pages) trap on purpose.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/ogg/ogg_crc.h"
#include "engine/ogg/ogg_layout.h"
#include "save_harness.h"
#include "vorbis_comment_edits.h"

using namespace tagsmith::engine;
using namespace tagsmith::fuzz;

namespace {

const OggHeaders& headers_of(const ReadResult& result) {
  const auto* layout = dynamic_cast<const OggLayout*>(result.layout.get());
  require(layout != nullptr, "an Ogg read without an Ogg layout");
  return layout->headers();
}

uint32_t le32(const std::vector<uint8_t>& bytes, uint64_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// Whether the page at `offset` (its length known) has a right checksum.
bool checksum_right(const std::vector<uint8_t>& bytes, uint64_t offset, uint64_t size) {
  std::vector<uint8_t> page(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                            bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
  std::fill(page.begin() + 22, page.begin() + 26, 0);
  return ogg_crc(page) == le32(bytes, offset + 22);
}

uint64_t page_size_at(const std::vector<uint8_t>& bytes, uint64_t offset) {
  require(offset + 27 <= bytes.size(), "a page header past the end");
  const uint8_t count = bytes[offset + 26];
  require(offset + 27 + count <= bytes.size(), "a segment table past the end");
  uint64_t size = 27 + count;
  for (uint8_t i = 0; i < count; ++i) size += bytes[offset + 27 + i];
  return size;
}

// Everything after the header pages (and the page of the rest, which the
// save gives a page of its own) is the same but for renumbered pages' 8
// bytes of sequence number and checksum: the sequence number moved by the
// change of the page count, the checksum as right or wrong as before.
void check_tail(const std::vector<uint8_t>& before, const OggHeaders& old_headers,
                const std::vector<uint8_t>& after, const OggHeaders& new_headers,
                const EditPlan& plan) {
  uint64_t new_tail = new_headers.following_offset();
  if (!old_headers.rest_segments.empty()) {
    const uint64_t size = page_size_at(after, new_tail);
    const auto page = after.begin() + static_cast<std::ptrdiff_t>(new_tail);
    require(std::equal(old_headers.rest_segments.begin(), old_headers.rest_segments.end(),
                       page + 27, page + 27 + after[new_tail + 26]),
            "the segments of the rest's page changed");
    require(std::equal(old_headers.rest_body.begin(), old_headers.rest_body.end(),
                       page + 27 + after[new_tail + 26], page + static_cast<std::ptrdiff_t>(size)),
            "the body of the rest's page changed");
    new_tail += size;
  }
  const uint64_t old_tail = old_headers.following_offset();
  require(after.size() - new_tail == before.size() - old_tail,
          "the pages after the headers changed their length");
  const uint32_t delta = static_cast<uint32_t>(new_headers.pages.size()) +
                         (old_headers.rest_segments.empty() ? 0u : 1u) -
                         static_cast<uint32_t>(old_headers.pages.size());
  uint64_t compared = 0;  // bytes of the tail checked so far
  for (const Splice& splice : plan.splices) {
    if (splice.range.offset < old_tail) continue;
    const uint64_t page = splice.range.offset - 18;  // where the renumbered page starts
    require(splice.range.length == 8 && page >= old_tail,
            "a splice after the headers is no renumbering");
    const uint64_t at = page - old_tail;
    require(std::equal(before.begin() + static_cast<std::ptrdiff_t>(old_tail + compared),
                       before.begin() + static_cast<std::ptrdiff_t>(page + 18),
                       after.begin() + static_cast<std::ptrdiff_t>(new_tail + compared)),
            "a page after the headers changed");
    require(le32(after, new_tail + at + 18) == le32(before, page + 18) + delta,
            "a renumbered page has the wrong sequence number");
    const uint64_t size = page_size_at(before, page);
    require(checksum_right(before, page, size) == checksum_right(after, new_tail + at, size),
            "a renumbered page's checksum is not as right as before");
    compared = at + 26;
  }
  require(
      std::equal(before.begin() + static_cast<std::ptrdiff_t>(old_tail + compared), before.end(),
                 after.begin() + static_cast<std::ptrdiff_t>(new_tail + compared)),
      "a page after the headers changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const uint16_t choice = provider.ConsumeIntegral<uint16_t>();
  // Up to more than a page: the comment packet may gain or lose pages.
  const size_t comment_length = provider.ConsumeIntegralInRange<size_t>(0, 70000);
  const std::vector<uint8_t> file = provider.ConsumeRemainingBytes<uint8_t>();

  // As a save does: only data that probes as an Ogg codec is saved as one.
  auto result = read_input(file, {FileType::Vorbis, FileType::Opus, FileType::Speex});
  if (!result) return 0;
  const OggHeaders& old_headers = headers_of(*result);
  edit_vorbis_comments(*result, choice, comment_length, file);

  SpanStream source(file);
  auto plan = plan_save(*result, source);
  const auto* layout = dynamic_cast<const OggLayout*>(result->layout.get());
  if (layout->refusal()) {
    require(!plan, "a save the layout refuses is planned");
    return 0;
  }
  require(plan.has_value(), "a save fails to plan");
  auto saved = save_both_ways(*result, file);
  require(saved.has_value(), "a planned save fails");

  auto reread = read_again(*saved, result->file_type);
  require(reread.has_value(), "a saved file does not read back");
  check_tail(file, old_headers, *saved, headers_of(*reread), *plan);

  const NativeTag* before = result->find(TagFormat::VorbisComments);
  const NativeTag* after = reread->find(TagFormat::VorbisComments);
  require(after != nullptr, "the Vorbis comments are gone");
  const GenericTag expected = before->to_generic();
  const GenericTag got = after->to_generic();
  require(got.items == expected.items, "the items do not read back as edited");
  require(got.pictures == expected.pictures, "the pictures do not read back as edited");
  return 0;
}
