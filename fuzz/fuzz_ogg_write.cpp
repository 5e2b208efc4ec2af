// The Ogg Vorbis, Opus and Speex write round trip on arbitrary bytes: read,
// edit the Vorbis comments (the edits chosen by the last bytes of the
// input), save into new bytes and in place, read again. A crash, a save that
// fails without a reason the layout gave, in-place and new bytes that
// differ, a save that does not read back as the edited tag, or audio bytes
// that change (other than the sequence numbers and checksums of renumbered
// pages) abort on purpose.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/empty_tag.h"
#include "engine/io/memory_stream.h"
#include "engine/ogg/ogg_crc.h"
#include "engine/ogg/ogg_layout.h"
#include "engine/probe.h"
#include "engine/read.h"
#include "engine/save.h"

using namespace tagsmith::engine;

namespace {

// Aborts, naming the failed check by its line.
void require(bool condition, int line) {
  if (condition) return;
  std::fprintf(stderr, "fuzz_ogg_write: the check at line %d failed\n", line);
  std::abort();
}

const OggHeaders& headers_of(const ReadResult& result) {
  const auto* layout = dynamic_cast<const OggLayout*>(result.layout.get());
  require(layout != nullptr, __LINE__);
  return layout->headers();
}

NativeTag& primary_tag(ReadResult& result) {
  if (!result.find(TagFormat::VorbisComments)) {
    result.insert(make_empty_tag(TagFormat::VorbisComments));
  }
  return *result.find(TagFormat::VorbisComments);
}

// A small PNG header, so that new pictures have dimensions to read.
const std::vector<uint8_t> kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0,
                                   0,    13,  'I', 'H', 'D',  'R',  0,    0,    0, 9,
                                   0,    0,   0,   7,   8,    2,    0,    0,    0};

void edit(ReadResult& result, uint16_t choice, size_t comment_length,
          const std::vector<uint8_t>& file) {
  const auto chosen = [&](int bit) { return (choice >> bit) & 1; };
  if (chosen(0)) primary_tag(result).insert_item(text_item(ItemKey::TrackTitle, "fuzz title"));
  if (chosen(1)) primary_tag(result).insert_item(text_item(ItemKey::TrackNumber, "7"));
  if (chosen(2)) primary_tag(result).remove_items(ItemKey::TrackTitle);
  if (chosen(3)) primary_tag(result).remove_items(ItemKey::TrackTotal);
  if (chosen(4)) primary_tag(result).remove_pictures([](uint32_t type) { return type == 3; });
  if (chosen(5)) primary_tag(result).remove_pictures([](uint32_t) { return true; });
  if (chosen(6)) {
    Picture picture;
    picture.type_code = 3;
    picture.mime = MimeType::known(MimeType::Kind::Png);
    picture.data = kPng;
    primary_tag(result).add_picture(std::move(picture), PicturePlace::First);
  }
  if (chosen(7)) {
    Picture picture;  // arbitrary bytes as an image of unknown type
    picture.type_code = choice >> 8;
    picture.description = "from the input";
    picture.data = SharedBytes::copy_of(std::span(file).first(std::min<size_t>(file.size(), 256)));
    primary_tag(result).add_picture(std::move(picture), PicturePlace::Last);
  }
  // Up to more than a page: the comment packet may gain or lose pages.
  if (chosen(8)) {
    primary_tag(result).append_item(text_item(ItemKey::Comment, std::string(comment_length, 'c')));
  }
  if (chosen(9)) result.insert(make_empty_tag(TagFormat::VorbisComments));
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
  require(offset + 27 <= bytes.size(), __LINE__);
  const uint8_t count = bytes[offset + 26];
  require(offset + 27 + count <= bytes.size(), __LINE__);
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
            __LINE__);
    require(std::equal(old_headers.rest_body.begin(), old_headers.rest_body.end(),
                       page + 27 + after[new_tail + 26], page + static_cast<std::ptrdiff_t>(size)),
            __LINE__);
    new_tail += size;
  }
  const uint64_t old_tail = old_headers.following_offset();
  require(after.size() - new_tail == before.size() - old_tail, __LINE__);
  const uint32_t delta = static_cast<uint32_t>(new_headers.pages.size()) +
                         (old_headers.rest_segments.empty() ? 0u : 1u) -
                         static_cast<uint32_t>(old_headers.pages.size());
  uint64_t compared = 0;  // bytes of the tail checked so far
  for (const Splice& splice : plan.splices) {
    if (splice.range.offset < old_tail) continue;
    const uint64_t page = splice.range.offset - 18;  // where the renumbered page starts
    require(splice.range.length == 8 && page >= old_tail, __LINE__);
    const uint64_t at = page - old_tail;
    require(std::equal(before.begin() + static_cast<std::ptrdiff_t>(old_tail + compared),
                       before.begin() + static_cast<std::ptrdiff_t>(page + 18),
                       after.begin() + static_cast<std::ptrdiff_t>(new_tail + compared)),
            __LINE__);
    require(le32(after, new_tail + at + 18) == le32(before, page + 18) + delta, __LINE__);
    const uint64_t size = page_size_at(before, page);
    require(checksum_right(before, page, size) == checksum_right(after, new_tail + at, size),
            __LINE__);
    compared = at + 26;
  }
  require(
      std::equal(before.begin() + static_cast<std::ptrdiff_t>(old_tail + compared), before.end(),
                 after.begin() + static_cast<std::ptrdiff_t>(new_tail + compared)),
      __LINE__);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const uint16_t choice = provider.ConsumeIntegral<uint16_t>();
  const size_t comment_length = provider.ConsumeIntegralInRange<size_t>(0, 70000);
  const std::vector<uint8_t> file = provider.ConsumeRemainingBytes<uint8_t>();

  // As a save does: only data that probes as an Ogg codec is saved as one.
  SpanStream stream(file);
  auto type = probe(stream);
  if (!type || !*type) return 0;
  if (**type != FileType::Vorbis && **type != FileType::Opus && **type != FileType::Speex) return 0;
  auto result = read(stream, **type);
  if (!result) return 0;
  const OggHeaders& old_headers = headers_of(*result);
  edit(*result, choice, comment_length, file);

  SpanStream source(file);
  auto plan = plan_save(*result, source);
  const auto* layout = dynamic_cast<const OggLayout*>(result->layout.get());
  if (layout->refusal()) {
    require(!plan, __LINE__);
    return 0;
  }
  require(plan.has_value(), __LINE__);
  auto saved = save_to_bytes(*result, file);
  require(saved.has_value(), __LINE__);
  MemoryStream in_place(file);
  require(save(*result, in_place).has_value(), __LINE__);
  require(in_place.bytes() == *saved, __LINE__);

  SpanStream written(*saved);
  auto reread = read(written, **type);
  require(reread.has_value(), __LINE__);
  check_tail(file, old_headers, *saved, headers_of(*reread), *plan);

  const NativeTag* before = result->find(TagFormat::VorbisComments);
  const NativeTag* after = reread->find(TagFormat::VorbisComments);
  require(after != nullptr, __LINE__);
  const GenericTag expected = before->to_generic();
  const GenericTag got = after->to_generic();
  require(got.items == expected.items, __LINE__);
  require(got.pictures == expected.pictures, __LINE__);
  return 0;
}
