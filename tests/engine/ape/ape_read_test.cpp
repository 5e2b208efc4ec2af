// Finding and reading APE tags that end at a given offset.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "ape/ape_bytes.h"
#include "engine/ape/ape_model.h"
#include "engine/ape/ape_tag.h"
#include "engine/io/memory_stream.h"
#include "support/counting_stream.h"

namespace tagsmith::engine {
namespace {

using testing::ape_block;
using testing::ape_item;
using testing::ape_tag;
using testing::ApeTagLayout;
using testing::Bytes;

// Longer than one 32-byte footer, so a read at its end sees a full block that is no footer. Its
// size is also the start most tests expect for the tag.
const Bytes kAudio = testing::bytes_of("not really audio, but 40 bytes of it....");

Bytes audio_then(const Bytes& tag) {
  Bytes out = kAudio;
  testing::append(out, tag);
  return out;
}

// The result has three outcomes that tests must keep apart: an error, success with no tag, and
// success with a location. The stream is gone when this returns, so the tag must not depend on it.
Result<std::optional<ApeTagLocation>> read_at_end(const Bytes& bytes,
                                                  ParsingMode mode = ParsingMode::BestAttempt) {
  MemoryStream stream(bytes);
  ReadOptions options;
  options.parsing_mode = mode;
  return read_ape_tag_ending_at(stream, bytes.size(), options);
}

// The reference points into the location, which must outlive it. A tag of another type makes the
// cast throw std::bad_cast, which fails the test.
const ApeTag& ape(const ApeTagLocation& location) {
  return dynamic_cast<const ApeTag&>(*location.tag);
}

std::vector<std::string> keys_of(const ApeTag& tag) {
  std::vector<std::string> keys;
  for (const ApeItem& item : tag.items()) keys.push_back(item.key);
  return keys;
}

TEST(ApeRead, LayoutsGiveTheFirstByteOfTheTag) {
  struct Case {
    const char* name;
    ApeTagLayout layout;
    ApeVersion version;
    bool has_header;
    // Counted from the start of the data. With a header this is the header's first byte, not that
    // of the first item.
    uint64_t start;
  };
  const Case cases[] = {
      {"footer only",
       {.header = false, .items = {ape_item("Title", "T")}},
       ApeVersion::V2,
       false,
       kAudio.size()},
      {"header and footer",
       {.header = true, .items = {ape_item("Title", "T")}},
       ApeVersion::V2,
       true,
       kAudio.size()},
      // APEv1 defines no tag flags: a header bit there does not move the start.
      {"APEv1 with a stray header bit",
       {.version = 1000,
        .header = false,
        .items = {ape_item("Title", "T")},
        .extra_flags = 1u << 31},
       ApeVersion::V1,
       false,
       kAudio.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto found = read_at_end(audio_then(ape_tag(c.layout)));
    ASSERT_TRUE(found) << found.error().text();
    ASSERT_TRUE(found->has_value());
    EXPECT_EQ((*found)->start, c.start);
    const ApeTag& tag = ape(**found);
    EXPECT_EQ(tag.version(), c.version);
    EXPECT_EQ(tag.has_header(), c.has_header);
    EXPECT_EQ(keys_of(tag), std::vector<std::string>{"Title"});
  }
}

TEST(ApeRead, NoFooterMeansNoTag) {
  // Three ways to have no footer: no data, fewer bytes than a footer, and enough bytes without the
  // marker. Each is a success with an empty optional, not an error.
  for (const Bytes& bytes : {Bytes{}, testing::bytes_of("short"), kAudio}) {
    auto found = read_at_end(bytes);
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->has_value());
  }
}

TEST(ApeRead, TagEndingBeforeTheEndOfTheData) {
  Bytes bytes = audio_then(ape_tag({.items = {ape_item("Album", "A")}}));
  // The end is taken before the ID3v1 tag is appended. The caller says where the APE tag ends; the
  // bytes behind that offset must not disturb the read.
  const uint64_t tag_end = bytes.size();
  testing::append(bytes, testing::id3v1_tag("v1"));
  MemoryStream stream(bytes);
  auto found = read_ape_tag_ending_at(stream, tag_end, ReadOptions{});
  ASSERT_TRUE(found);
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->start, kAudio.size());
  EXPECT_EQ(keys_of(ape(**found)), std::vector<std::string>{"Album"});
}

TEST(ApeRead, DamagedFootersFail) {
  const Bytes item = ape_item("Title", "a value long enough for two items");
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // Each of these footers gives a version or bounds that cannot be trusted, so not even relaxed
  // parsing may guess. The size includes the 32-byte footer, which makes 31 impossible. The item
  // takes 47 bytes and the shortest possible one 11 (two 4-byte numbers, a two-character key and
  // its NUL), so there is room for four items but not five.
  const Case cases[] = {
      {"unknown version", audio_then(ape_tag({.version = 3000, .items = {item}}))},
      {"size smaller than the footer",
       audio_then(ape_tag({.header = false, .items = {item}, .size = 31}))},
      {"size past the start of the data",
       audio_then(ape_tag({.header = false, .items = {item}, .size = 4000}))},
      {"count more than the size can hold",
       audio_then(ape_tag({.header = false, .items = {item}, .item_count = 5}))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (ParsingMode mode : {ParsingMode::Strict, ParsingMode::BestAttempt, ParsingMode::Relaxed}) {
      EXPECT_FALSE(read_at_end(c.bytes, mode));
    }
  }
}

TEST(ApeRead, ItemCountAboveTheCapFailsEvenWhenTheSizeCouldHoldIt) {
  const uint32_t count = 70000;
  // 70000 items of the least size, 11 bytes, plus the footer make 770032 bytes. The data is really
  // that long, so the size is consistent and the count alone is at fault. Damaged items do not
  // fail a best attempt, so the zero filling cannot be the reason either.
  const uint32_t size = 32 + count * 11;
  Bytes bytes(size - 32, 0);
  testing::append(bytes, ape_block(2000, size, count, 0));
  EXPECT_FALSE(read_at_end(bytes));
}

TEST(ApeRead, AnnouncedHeaderThatIsMissing) {
  const Bytes items = ape_item("Title", "T");
  // Bit 31 of the footer flags announces a header, but none is written.
  Bytes footer_only = ape_tag({.header = false, .items = {items}, .extra_flags = 1u << 31});
  struct Case {
    const char* name;
    Bytes bytes;
    uint64_t start;
  };
  Bytes after_another_tag = ape_tag({.header = false, .items = {ape_item("Album", "Earlier")}});
  testing::append(after_another_tag, footer_only);
  // Taken after the append, so the difference is the length of the earlier tag and thereby the
  // offset where the second one starts.
  const size_t earlier_size = after_another_tag.size() - footer_only.size();
  // The last case matters most: the 32 bytes before the items do begin with "APETAGEX", but they
  // are the footer of the earlier tag. Taking them as a header would cut that tag's footer off.
  const Case cases[] = {
      {"other bytes before the items", audio_then(footer_only), kAudio.size()},
      {"no room before the items", footer_only, 0},
      {"another tag's footer before the items", after_another_tag, earlier_size},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto found = read_at_end(c.bytes);
    ASSERT_TRUE(found);
    ASSERT_TRUE(found->has_value());
    EXPECT_EQ((*found)->start, c.start);
    // The tag reports what was found and not what the footer flag claims, so the start is the
    // first item.
    EXPECT_FALSE(ape(**found).has_header());
    EXPECT_FALSE(read_at_end(c.bytes, ParsingMode::Strict));
  }
}

// The footer decides where the items start, and the "APETAGEX" block right
// before them is the tag's header whatever it says: left out of the tag it
// would stay behind as 32 stray bytes once the tag is replaced. Strict
// parsing fails for the disagreement. Only another tag's sound footer, or a
// block before the lowest start the caller allows, is not taken.
TEST(ApeRead, AHeaderThatDisagreesWithTheFooterIsStillTheTagsHeader) {
  const Bytes items = ape_item("Title", "T");
  // The size covers items and footer but not the header: 15 bytes of item and 32 of footer give
  // 47.
  const uint32_t size = static_cast<uint32_t>(items.size() + 32);
  const uint32_t has_header = 1u << 31;
  const uint32_t is_header = 1u << 29;
  // The footer keeps the right version, size and count; apart from the header flag it is given,
  // just the header varies between the cases.
  auto tag_with = [&](const Bytes& header, uint32_t footer_flags) {
    Bytes out = header;
    testing::append(out, items);
    testing::append(out, ape_block(2000, size, 1, footer_flags));
    return audio_then(out);
  };
  // Nothing but the eight marker bytes is right, which shows that they alone are enough to
  // recognise the header.
  Bytes damaged(32, 0xFF);
  std::copy_n("APETAGEX", 8, damaged.begin());
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"size differs", tag_with(ape_block(2000, size + 1, 1, has_header | is_header), has_header)},
      {"count differs", tag_with(ape_block(2000, size, 2, has_header | is_header), has_header)},
      {"version differs", tag_with(ape_block(1000, size, 1, has_header | is_header), has_header)},
      {"flags cleared", tag_with(ape_block(2000, size, 1, 0), has_header)},
      {"every field damaged", tag_with(damaged, has_header)},
      {"not announced by the footer",
       tag_with(ape_block(2000, size, 1, has_header | is_header), 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto found = read_at_end(c.bytes);
    ASSERT_TRUE(found) << found.error().text();
    ASSERT_TRUE(found->has_value());
    // The start lies 32 bytes before the first item, so the disagreeing header is inside the tag.
    EXPECT_EQ((*found)->start, kAudio.size());
    EXPECT_TRUE(ape(**found).has_header());
    EXPECT_EQ(keys_of(ape(**found)), std::vector<std::string>{"Title"});
    auto strict = read_at_end(c.bytes, ParsingMode::Strict);
    ASSERT_FALSE(strict);
    EXPECT_EQ(strict.error().text(), "APE tag: the header disagrees with the footer");
  }

  // A header below the lowest start belongs to what lies before the tag.
  const Bytes bytes = tag_with(ape_block(2000, size + 1, 1, has_header | is_header), has_header);
  MemoryStream stream(bytes);
  // The lowest start is 41 and the header begins at 40, one byte too early. It is left out, and
  // the tag starts at its first item, at 72.
  auto bounded = read_ape_tag_ending_at(stream, bytes.size(), ReadOptions{}, kAudio.size() + 1);
  ASSERT_TRUE(bounded && bounded->has_value());
  EXPECT_EQ((*bounded)->start, kAudio.size() + 32);
  EXPECT_FALSE(ape(**bounded).has_header());
}

TEST(ApeRead, ReservedBytesMatterOnlyToStrictParsing) {
  Bytes bytes = audio_then(ape_tag({.header = false, .items = {ape_item("Title", "T")}}));
  // The last byte of the data is the last reserved byte of the footer. The tag has no header, so
  // nothing else can differ.
  bytes[bytes.size() - 1] = 1;
  EXPECT_TRUE(read_at_end(bytes));
  EXPECT_FALSE(read_at_end(bytes, ParsingMode::Strict));
}

TEST(ApeRead, ItemFlagsAndTypes) {
  using testing::kBinaryItem;
  using testing::kLocatorItem;
  using testing::kReadOnlyItem;
  using testing::kReservedItem;
  const ApeTagLayout layout{.items = {
                                ape_item("Text", "t"),
                                ape_item("Binary", "b", kBinaryItem),
                                ape_item("Locator", "http://x", kLocatorItem),
                                ape_item("Reserved", "r", kReservedItem),
                                ape_item("Locked", "l", kReadOnlyItem),
                            }};
  auto found = read_at_end(audio_then(ape_tag(layout)));
  ASSERT_TRUE(found);
  ASSERT_TRUE(found->has_value());
  const auto& items = ape(**found).items();
  ASSERT_EQ(items.size(), 5u);
  const ApeItemType types[] = {ApeItemType::Text, ApeItemType::Binary, ApeItemType::Locator,
                               ApeItemType::Reserved, ApeItemType::Text};
  // The last item is read-only and still text: the read-only flag is separate from the type and
  // must not leak into it.
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].type, types[i]) << items[i].key;
  // The flags are kept as stored beside the decoded type, so that writing the tag can give them
  // back.
  EXPECT_EQ(items[1].flags, kBinaryItem);
  EXPECT_EQ(items[2].value, testing::bytes_of("http://x"));
  EXPECT_TRUE(items[4].read_only());
  EXPECT_FALSE(items[0].read_only());
}

TEST(ApeRead, Apev1ItemsAreTextWhateverTheirFlags) {
  // The item carries the binary flag, but version 1000 gives item flags no meaning, so it must
  // still read as text.
  const ApeTagLayout layout{
      .version = 1000, .header = false, .items = {ape_item("Title", "t", testing::kBinaryItem)}};
  auto found = read_at_end(audio_then(ape_tag(layout)));
  ASSERT_TRUE(found);
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ(ape(**found).items().at(0).type, ApeItemType::Text);
}

TEST(ApeRead, DamagedItems) {
  // The long value leaves room for the counts used below. Two such items take 92 bytes, so a count
  // of 3 gets past the footer check and the fault shows up in the walk over the items.
  const Bytes good = ape_item("Title", "a fairly long value to make room");
  // Stored items are a value size, flags, a key ended by NUL, and the value. This one has no NUL
  // after its key, so there is no telling where the value begins.
  Bytes no_nul;
  testing::append_le32(no_nul, 1);
  testing::append_le32(no_nul, 0);
  testing::append(no_nul, "KeyWithoutEndAndMore");
  // The size says 1000 bytes but five follow. The next item cannot be located, so the walk has to
  // stop.
  Bytes value_past_end;
  testing::append_le32(value_past_end, 1000);
  testing::append_le32(value_past_end, 0);
  testing::append(value_past_end, "Album");
  value_past_end.push_back(0);
  testing::append(value_past_end, "short");
  const Bytes bad_utf8 = ape_item("Comment", "caf\xE9");

  struct Case {
    const char* name;
    ApeTagLayout layout;
    // The keys that survive outside strict parsing, in stored order.
    std::vector<std::string> best_attempt_keys;
  };
  // A bad key is skipped when its end and the value size are known, because the next item can
  // still be found. Otherwise the walk ends, and the items read before it are kept.
  const Case cases[] = {
      {"one-character key is skipped",
       {.items = {ape_item("A", "skipped value"), good}},
       {"Title"}},
      {"key with a control character is skipped",
       {.items = {ape_item("Bad\x7F", "skipped value"), good}},
       {"Title"}},
      {"256-character key is skipped",
       {.items = {ape_item(std::string(256, 'K'), "v"), good}},
       {"Title"}},
      {"key without NUL ends the walk", {.items = {good, no_nul}}, {"Title"}},
      {"value past the end ends the walk", {.items = {good, value_past_end}}, {"Title"}},
      {"more items counted than stored",
       {.items = {good, good}, .item_count = 3},
       {"Title", "Title"}},
      {"text that is not UTF-8 is kept", {.items = {bad_utf8}}, {"Comment"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = audio_then(ape_tag(c.layout));
    for (ParsingMode mode : {ParsingMode::BestAttempt, ParsingMode::Relaxed}) {
      auto found = read_at_end(bytes, mode);
      ASSERT_TRUE(found) << found.error().text();
      ASSERT_TRUE(found->has_value());
      EXPECT_EQ(keys_of(ape(**found)), c.best_attempt_keys);
    }
    // Strict parsing refuses the whole tag for each of these faults, even for one bad item among
    // sound ones.
    EXPECT_FALSE(read_at_end(bytes, ParsingMode::Strict));
  }
}

TEST(ApeRead, FewerItemsCountedThanStoredReadsOnlyTheCount) {
  const ApeTagLayout layout{.items = {ape_item("Title", "1"), ape_item("Album", "2")},
                            .item_count = 1};
  // Strict parsing is used on purpose: bytes left over after the counted items are accepted even
  // there, unlike a count that is too high.
  auto found = read_at_end(audio_then(ape_tag(layout)), ParsingMode::Strict);
  ASSERT_TRUE(found);
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ(keys_of(ape(**found)), std::vector<std::string>{"Title"});
}

TEST(ApeRead, AFailingReadIsAnErrorNotAMissingTag) {
  const Bytes bytes = audio_then(ape_tag({.items = {ape_item("Title", "T")}}));
  // Each pass makes another read fail. The test relies on the reader making at least three reads
  // for this tag; if it made fewer, the last pass would succeed and the loop bound would have to
  // change.
  for (uint64_t failing = 1; failing <= 3; ++failing) {
    SCOPED_TRACE(failing);
    MemoryStream inner(bytes);
    testing::CountingStream stream(inner);
    stream.fail_read_number(failing);
    auto found = read_ape_tag_ending_at(stream, bytes.size(), ReadOptions{});
    ASSERT_FALSE(found);
    // The kind must stay Io, so that a caller can tell a failing stream from a damaged tag.
    EXPECT_EQ(found.error().kind(), ErrorKind::Io);
  }
}

TEST(ApeRead, ReadsOnlyTheTag) {
  // One MiB in front of the tag makes a search through the data show up in the byte count.
  Bytes bytes(1 << 20, 0x55);
  testing::append(bytes, ape_tag({.items = {ape_item("Title", "T")}}));
  MemoryStream inner(bytes);
  testing::CountingStream stream(inner);
  auto found = read_ape_tag_ending_at(stream, bytes.size(), ReadOptions{});
  ASSERT_TRUE(found);
  // 160 bytes at most: room for three 32-byte blocks and 64 bytes more, while the single item
  // takes 15.
  EXPECT_LE(stream.bytes_read(), 32u * 3 + 64);
}

}  // namespace
}  // namespace tagsmith::engine
