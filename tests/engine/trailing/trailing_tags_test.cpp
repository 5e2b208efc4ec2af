// The scan for the tags at the end of the data: an APE tag that ends the
// data, or an ID3v1 tag with an APE tag just before it.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "ape/ape_bytes.h"
#include "engine/io/memory_stream.h"
#include "engine/trailing/trailing_tags.h"
#include "support/counting_stream.h"

namespace tagsmith::engine {
namespace {

using testing::ape_item;
using testing::ape_tag;
using testing::ApeTagLayout;
using testing::Bytes;

const Bytes kAudio(300, 0x55);

// An APE tag with header and footer of exactly `size` bytes: one Title item
// whose value fills the room that the two blocks and the item's own fields
// leave.
Bytes ape_tag_of_size(size_t size) {
  const size_t value_size = size - 2 * 32 - (4 + 4 + std::string("Title").size() + 1);
  Bytes tag = ape_tag({.items = {ape_item("Title", std::string(value_size, 'x'))}});
  EXPECT_EQ(tag.size(), size);
  return tag;
}

struct Scan {
  bool ape = false;
  bool id3v1 = false;
  uint64_t audio_end = 0;
};

Scan scan_of(const Bytes& bytes, TrailingScan which = {}) {
  MemoryStream stream(bytes);
  auto found = read_trailing_tags(stream, kAudio.size(), ReadOptions{}, which);
  EXPECT_TRUE(found) << found.error().text();
  if (!found) return {};
  return {found->ape != nullptr, found->id3v1 != nullptr, found->audio_end};
}

// With its header, an APE tag of 131 bytes puts the "TAG" inside
// "APETAGEX" exactly 128 bytes before the end: the sizes around it too.
TEST(TrailingTags, ApeTagsAroundThe128ByteMarkEndTheData) {
  for (size_t size : {130u, 131u, 132u}) {
    SCOPED_TRACE(size);
    Bytes bytes = kAudio;
    testing::append(bytes, ape_tag_of_size(size));
    const Scan alone = scan_of(bytes);
    EXPECT_TRUE(alone.ape);
    EXPECT_FALSE(alone.id3v1);
    EXPECT_EQ(alone.audio_end, kAudio.size());

    testing::append(bytes, testing::id3v1_tag("V1"));
    const Scan with_id3v1 = scan_of(bytes);
    EXPECT_TRUE(with_id3v1.ape);
    EXPECT_TRUE(with_id3v1.id3v1);
    EXPECT_EQ(with_id3v1.audio_end, kAudio.size());
  }
}

TEST(TrailingTags, WhatLiesWhere) {
  struct Case {
    const char* name;
    Bytes tail;
    bool ape;
    bool id3v1;
  };
  // A footer-only tag (14 bytes of item fields, a 100-byte title, the
  // footer) whose title holds "TAG" 128 bytes before the end.
  std::string title(100, 'x');
  const size_t tag_size = 14 + title.size() + 32;
  title.replace(tag_size - 128 - 14, 3, "TAG");
  const Bytes footer_only = ape_tag({.header = false, .items = {ape_item("Title", title)}});
  ASSERT_EQ(std::string(footer_only.end() - 128, footer_only.end() - 125), "TAG");
  Case cases[] = {
      {"nothing", {}, false, false},
      {"an ID3v1 tag alone", testing::id3v1_tag("V1"), false, true},
      {"a footer-only APE tag with TAG 128 bytes before the end", footer_only, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = kAudio;
    testing::append(bytes, c.tail);
    const Scan found = scan_of(bytes);
    EXPECT_EQ(found.ape, c.ape);
    EXPECT_EQ(found.id3v1, c.id3v1);
    EXPECT_EQ(found.audio_end, kAudio.size());
  }
}

// APE tags stacked before the last one, with and without headers and before
// an ID3v1 tag, belong to the tags, not to the audio: the tag read is the
// last one, and a save that replaces it replaces them all.
TEST(TrailingTags, ApeTagsStackedBeforeTheLastOneEndTheAudio) {
  const Bytes first = ape_tag({.header = false, .items = {ape_item("Title", "first")}});
  const Bytes second = ape_tag({.items = {ape_item("Title", "second")}});
  const Bytes last = ape_tag({.header = false, .items = {ape_item("Title", "last")}});
  for (bool with_id3v1 : {false, true}) {
    SCOPED_TRACE(with_id3v1);
    Bytes bytes = kAudio;
    testing::append(bytes, first);
    testing::append(bytes, second);
    testing::append(bytes, last);
    if (with_id3v1) testing::append(bytes, testing::id3v1_tag("V1"));
    MemoryStream stream(bytes);
    auto found = read_trailing_tags(stream, kAudio.size(), ReadOptions{}, {});
    ASSERT_TRUE(found) << found.error().text();
    EXPECT_EQ(found->audio_end, kAudio.size());
    EXPECT_EQ(found->ape_range.offset, kAudio.size());
    EXPECT_EQ(found->ape_range.length, first.size() + second.size() + last.size());
    ASSERT_NE(found->ape, nullptr);
    EXPECT_EQ(found->ape->to_generic().items.front().value, ItemValue(TextValue{"last"}));
  }
}

TEST(TrailingTags, AFailedReadFailsTheScan) {
  Bytes bytes = kAudio;
  testing::append(bytes, ape_tag_of_size(131));
  for (uint64_t n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    MemoryStream inner(bytes);
    testing::CountingStream stream(inner);
    stream.fail_read_number(n);
    auto found = read_trailing_tags(stream, kAudio.size(), ReadOptions{});
    if (stream.reads() < n) break;
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().text(), Error::os(EIO).text());
  }
}

}  // namespace
}  // namespace tagsmith::engine
