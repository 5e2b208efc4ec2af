/*
 * Feeds hand-built subchunks to RiffInfoTag::parse and checks the fields, the raw bytes and the
 * generic items that come out. The payloads are what follows the INFO type inside a LIST chunk, so
 * neither the LIST header nor "INFO" is part of them. Most tests go through a local helper that
 * expects success, while the strict-mode refusal calls the parser directly. One table of ids and
 * keys serves two tests, which together hold it and the engine's key table in step.
 */
#include "engine/riff/riff_info_tag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/riff/riff_info_keys.h"
#include "riff/chunk_bytes.h"

namespace tagsmith::engine {
namespace {

using testing::Bytes;
using testing::concat;
using testing::riff_chunk;
using testing::text_bytes;

// Records a failure and returns null when parsing fails, so callers assert on the pointer before
// using it.
std::unique_ptr<RiffInfoTag> parse(const Bytes& payload,
                                   ParsingMode mode = ParsingMode::BestAttempt) {
  ReadOptions options;
  options.parsing_mode = mode;
  auto tag = RiffInfoTag::parse(payload, options);
  EXPECT_TRUE(tag) << tag.error().text();
  return tag ? std::move(*tag) : nullptr;
}

struct KeyRow {
  std::string id;
  ItemKey key;
};

// ITRK and IPRT share one key. ISFT and the lower-case "inam" map to none, the latter because ids
// are matched by exact case.
const std::vector<KeyRow> kKeyRows{
    {"INAM", ItemKey::TrackTitle},  {"IART", ItemKey::TrackArtist},   {"IPRD", ItemKey::AlbumTitle},
    {"ICMT", ItemKey::Comment},     {"ICRD", ItemKey::RecordingDate}, {"IGNR", ItemKey::Genre},
    {"ITRK", ItemKey::TrackNumber}, {"IPRT", ItemKey::TrackNumber},   {"ISFT", ItemKey::Unknown},
    {"inam", ItemKey::Unknown},
};

TEST(RiffInfo, MapsSubchunkIdsToGenericKeys) {
  for (const KeyRow& row : kKeyRows) {
    SCOPED_TRACE(row.id);
    auto tag = parse(riff_chunk(row.id, text_bytes("value")));
    ASSERT_TRUE(tag);
    const GenericTag generic = tag->to_generic();
    EXPECT_EQ(generic.format, TagFormat::RiffInfo);
    ASSERT_EQ(generic.items.size(), 1u);
    EXPECT_EQ(generic.items[0].key, row.key);
    // An unmapped id is not lost: the item carries it in unknown_key, which stays empty for mapped
    // ids.
    EXPECT_EQ(generic.items[0].unknown_key, row.key == ItemKey::Unknown ? row.id : "");
    EXPECT_EQ(*generic.items[0].text(), "value");
  }
}

// A mapping added to the engine's table fails here until kKeyRows gets a row for it, and the test
// above then checks that row through the parser.
TEST(RiffInfo, EveryKeyTableRowHasATestRow) {
  for (const KeyMapping& mapping : riff_info_keys().rows()) {
    const bool tested = std::any_of(kKeyRows.begin(), kKeyRows.end(), [&](const KeyRow& row) {
      return row.id == mapping.native && row.key == mapping.key;
    });
    EXPECT_TRUE(tested) << mapping.native;
  }
}

TEST(RiffInfo, DecodesTheStoredText) {
  struct Case {
    std::string name;
    Bytes stored;
    std::string text;
  };
  // The explicit lengths matter, since a std::string built from a literal alone would stop at the
  // first NUL. In the Latin-1 case, 0xE9 followed by NUL is not valid UTF-8, so the byte is read
  // as Latin-1 and comes out as C3 A9.
  const std::vector<Case> cases{
      {"NUL-terminated", text_bytes(std::string("Title\0", 6)), "Title"},
      {"NUL padding", text_bytes(std::string("Ab\0\0\0\0", 6)), "Ab"},
      {"no terminator", text_bytes("Plain"), "Plain"},
      {"bytes after the terminator", text_bytes(std::string("Ab\0cd", 5)), "Ab"},
      {"empty", {}, ""},
      {"UTF-8", text_bytes("Caf\xC3\xA9"), "Caf\xC3\xA9"},
      {"Latin-1", Bytes{'C', 'a', 'f', 0xE9, 0}, "Caf\xC3\xA9"},
      {"trailing spaces kept", text_bytes("x  "), "x  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto tag = parse(riff_chunk("INAM", c.stored));
    ASSERT_TRUE(tag);
    ASSERT_EQ(tag->fields().size(), 1u);
    EXPECT_EQ(tag->fields()[0].text(), c.text);
    // Decoding leaves the stored bytes alone: "Ab\0cd" reads as "Ab" but keeps all five bytes.
    EXPECT_EQ(tag->fields()[0].stored, c.stored);
  }
}

TEST(RiffInfo, KeepsSubchunksInOrderAcrossPadBytes) {
  // IART takes 8 header bytes, 3 of text and 1 pad, so INAM starts at offset 12. A reader that
  // trusted the size of 3 alone would look for the next id at 11, on the pad byte.
  const Bytes payload =
      concat({riff_chunk("IART", text_bytes("odd")),  // 3 bytes + pad
              riff_chunk("INAM", text_bytes("even")), riff_chunk("ICMT", text_bytes("last"))});
  auto tag = parse(payload);
  ASSERT_TRUE(tag);
  const GenericTag generic = tag->to_generic();
  ASSERT_EQ(generic.items.size(), 3u);
  EXPECT_EQ(generic.items[0].key, ItemKey::TrackArtist);
  EXPECT_EQ(*generic.items[0].text(), "odd");
  EXPECT_EQ(generic.items[1].key, ItemKey::TrackTitle);
  EXPECT_EQ(generic.items[2].key, ItemKey::Comment);
  EXPECT_EQ(tag->raw(), payload);
}

TEST(RiffInfo, ToleratesAMissingLastPadByte) {
  auto tag = parse(
      concat({riff_chunk("INAM", text_bytes("a")), riff_chunk("IART", text_bytes("odd"), false)}));
  ASSERT_TRUE(tag);
  ASSERT_EQ(tag->fields().size(), 2u);
  EXPECT_EQ(tag->fields()[1].text(), "odd");
}

TEST(RiffInfo, DamagedSubchunkEndsTheListUnlessStrict) {
  // The second subchunk claims 100 bytes but only 4 follow.
  const Bytes payload = concat({riff_chunk("INAM", text_bytes("kept")), text_bytes("IART"),
                                testing::u32(100, testing::Order::Little), text_bytes("lost")});
  auto tag = parse(payload);
  ASSERT_TRUE(tag);
  ASSERT_EQ(tag->fields().size(), 1u);
  EXPECT_EQ(tag->fields()[0].text(), "kept");
  // The raw bytes still include the damaged part, although no field was made from it.
  EXPECT_EQ(tag->raw(), payload);

  ReadOptions strict;
  strict.parsing_mode = ParsingMode::Strict;
  auto refused = RiffInfoTag::parse(payload, strict);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::BadData);
}

// With no subchunks at all, parsing still succeeds and gives a tag, not null.
TEST(RiffInfo, AnEmptyListIsATagWithoutItems) {
  auto tag = parse({});
  ASSERT_TRUE(tag);
  EXPECT_TRUE(tag->to_generic().items.empty());
}

}  // namespace
}  // namespace tagsmith::engine
