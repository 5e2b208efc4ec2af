// What the items of an ilst read as: text, number pairs, numeric genres,
// cover art, unknown and damaged atoms.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "item_names.h"
#include "read_helpers.h"

namespace tagsmith::engine::mp4::testing {
namespace {

// Runs each payload through trkn and disk alike, so both atoms are held to the same layout: two
// leading bytes, then a 16-bit number, then a 16-bit total. A zero part counts as not set and
// gives no item, so 0 of 12 yields just the total "12". A payload may stop early: four bytes still
// give the number, two bytes give nothing.
TEST(Mp4IlstValues, TrackAndDiscPairsGiveOnlyTheirNonZeroParts) {
  struct Case {
    const char* name;
    Bytes data;
    // An empty list expects no item at all, not an item with empty text.
    std::vector<std::string> numbers;
    std::vector<std::string> totals;
  };
  const Case cases[] = {
      {"5 of 0", pair_data(5, 0), {"5"}, {}},
      {"0 of 0", pair_data(0, 0), {}, {}},
      {"0 of 12", pair_data(0, 12), {}, {"12"}},
      {"3 of 12", pair_data(3, 12), {"3"}, {"12"}},
      {"largest values", pair_data(65535, 65535), {"65535"}, {"65535"}},
      {"disk form, six bytes", data_atom(0, cat({be16(0), be16(2), be16(3)})), {"2"}, {"3"}},
      {"number only, four bytes", data_atom(0, cat({be16(0), be16(7)})), {"7"}, {}},
      {"too short for a number", data_atom(0, be16(9)), {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto track = read_generic(m4a_with_items({item("trkn", {c.data})}));
    EXPECT_EQ(texts_of(track, ItemKey::TrackNumber), c.numbers);
    EXPECT_EQ(texts_of(track, ItemKey::TrackTotal), c.totals);
    const auto disc = read_generic(m4a_with_items({item("disk", {c.data})}));
    EXPECT_EQ(texts_of(disc, ItemKey::DiscNumber), c.numbers);
    EXPECT_EQ(texts_of(disc, ItemKey::DiscTotal), c.totals);
    // A disc number must not also turn up under the track key, though both atoms share one layout.
    EXPECT_TRUE(texts_of(disc, ItemKey::TrackNumber).empty());
  }
}

// The stored number is one above the ID3v1 index: 1 gives index 0, Blues, and 18 gives index 17,
// Rock. The last number with a name here is 192; 0, 193 and 255 give no genre item. 0x0112 has the
// low byte 0x12, which is 18, so it reads as Rock too. A one-byte payload is too short, even
// though its value would be a valid number.
TEST(Mp4IlstValues, NumericGenreNamesTheId3v1GenreBeforeIt) {
  struct Case {
    Bytes payload;
    std::optional<std::string> genre;
  };
  const Case cases[] = {
      {be16(1), "Blues"},
      {be16(18), "Rock"},
      {be16(192), "Psybient"},
      {be16(0), std::nullopt},
      {be16(193), std::nullopt},
      {be16(255), std::nullopt},
      // Only the low byte counts.
      {be16(0x0112), "Rock"},
      {Bytes{18}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.payload));
    const auto tag = read_generic(m4a_with_items({item("gnre", {data_atom(0, c.payload)})}));
    const auto genres = texts_of(tag, ItemKey::Genre);
    if (c.genre) {
      EXPECT_EQ(genres, std::vector<std::string>{*c.genre});
    } else {
      EXPECT_TRUE(genres.empty());
    }
  }
}

// Neither form overrides the other: the number is turned into its name and the text follows as a
// second item, because gnre is stored first.
TEST(Mp4IlstValues, TextGenreAndNumericGenreAreBothGenreItemsInAtomOrder) {
  const auto tag = read_generic(
      m4a_with_items({item("gnre", {data_atom(0, be16(18))}), item("\xA9"
                                                                   "gen",
                                                                   {utf8_data("Shoegaze")})}));
  EXPECT_EQ(texts_of(tag, ItemKey::Genre), (std::vector<std::string>{"Rock", "Shoegaze"}));
}

// A type code without a known image format (0 and 21 here) still gives a picture, just with no
// mime.
TEST(Mp4IlstValues, EachCoverDataAtomIsAFrontCoverWithTheMimeOfItsTypeCode) {
  struct Cover {
    uint32_t type_code;
    std::optional<MimeType::Kind> mime;
  };
  const Cover covers[] = {
      {13, MimeType::Kind::Jpeg}, {14, MimeType::Kind::Png}, {27, MimeType::Kind::Bmp},
      {12, MimeType::Kind::Gif},  {0, std::nullopt},         {21, std::nullopt},
  };
  Bytes data;
  for (size_t i = 0; i < std::size(covers); ++i) {
    // Each payload differs in length and in fill byte, so a swapped or merged picture shows up:
    // the third cover, for instance, is C2 C2 C2.
    data =
        cat({data, data_atom(covers[i].type_code, Bytes(i + 1, static_cast<uint8_t>(0xC0 + i)))});
  }
  const auto tag = read_generic(m4a_with_items({box("covr", data)}));
  // Must stop the test on a mismatch, since the loop below indexes the pictures by cover.
  ASSERT_EQ(tag.pictures.size(), std::size(covers));
  for (size_t i = 0; i < std::size(covers); ++i) {
    SCOPED_TRACE(covers[i].type_code);
    const Picture& picture = tag.pictures[i];
    EXPECT_EQ(picture.type_code, 3u);  // a front cover
    // Compared before the kinds, so that a mime on one side only fails here instead of being
    // skipped by the condition below.
    EXPECT_EQ(picture.mime.has_value(), covers[i].mime.has_value());
    if (picture.mime && covers[i].mime) {
      EXPECT_EQ(picture.mime->kind(), *covers[i].mime);
    }
    EXPECT_FALSE(picture.description.has_value());
    EXPECT_EQ(picture.data, Bytes(i + 1, static_cast<uint8_t>(0xC0 + i)));
  }
  // Cover data goes to the pictures alone and is not repeated as a generic item.
  EXPECT_TRUE(tag.items.empty());
}

// The option drops the pictures only; the title stored after the covr atom must still be read.
TEST(Mp4IlstValues, CoversAreLeftOutWhenPicturesAreNotRead) {
  ReadOptions options;
  options.read_pictures = false;
  const auto tag = read_generic(
      m4a_with_items({box("covr", data_atom(13, Bytes{1, 2, 3})), item(kTitle, {utf8_data("T")})}),
      options);
  EXPECT_TRUE(tag.pictures.empty());
  EXPECT_EQ(texts_of(tag, ItemKey::TrackTitle), std::vector<std::string>{"T"});
}

TEST(Mp4IlstValues, TextDataIsDecodedToUtf8) {
  struct Case {
    const char* name;
    Bytes data;
    std::string text;
  };
  // Empty text still counts as one item. Type 2 is read as big-endian unless a byte-order mark
  // says otherwise: FF FE switches to little-endian, so 68 00 69 00 gives "hi". The literal
  // holding the replacement character is split before "b" because b is a hex digit and would
  // otherwise join the \xBD escape.
  const Case cases[] = {
      {"UTF-8", utf8_data("Sigur R\xC3\xB3s \xE2\x9C\x93"), "Sigur R\xC3\xB3s \xE2\x9C\x93"},
      {"empty UTF-8 text", utf8_data(""), ""},
      {"invalid UTF-8 is replaced", data_atom(1, Bytes{'a', 0xFF, 'b'}),
       "a\xEF\xBF\xBD"
       "b"},
      {"UTF-16 big-endian", data_atom(2, Bytes{0x00, 'O', 0x00, 0xE9}), "O\xC3\xA9"},
      {"UTF-16 with a byte-order mark", data_atom(2, Bytes{0xFF, 0xFE, 'h', 0x00, 'i', 0x00}),
       "hi"},
      {"UTF-8 sort form", data_atom(4, text("Beatles, The")), "Beatles, The"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto tag = read_generic(m4a_with_items({item(kTitle, {c.data})}));
    EXPECT_EQ(texts_of(tag, ItemKey::TrackTitle), std::vector<std::string>{c.text});
  }
}

// Items come out flat, by atom and then by data atom within it. The two artist atoms are not
// gathered together: A2 stays last, after the titles.
TEST(Mp4IlstValues, SeveralDataAtomsGiveSeveralItemsAndAtomOrderIsKept) {
  const auto tag = read_generic(m4a_with_items({
      item(kArtist, {utf8_data("A1")}),
      freeform("com.apple.iTunes", "ARTISTS", {utf8_data("X"), utf8_data("Y")}),
      item(kTitle, {utf8_data("T1"), utf8_data("T2")}),
      item(kArtist, {utf8_data("A2")}),
  }));
  std::vector<std::pair<ItemKey, std::string>> seen;
  // The dereference relies on every value here being text, as text() returns null for a binary
  // value.
  for (const TagItem& i : tag.items) seen.emplace_back(i.key, *i.text());
  const std::vector<std::pair<ItemKey, std::string>> expected{
      {ItemKey::TrackArtist, "A1"}, {ItemKey::TrackArtists, "X"}, {ItemKey::TrackArtists, "Y"},
      {ItemKey::TrackTitle, "T1"},  {ItemKey::TrackTitle, "T2"},  {ItemKey::TrackArtist, "A2"},
  };
  EXPECT_EQ(seen, expected);
}

// The type code decides the kind of value, not the atom name: type 21 under a title atom keeps the
// title key but carries raw bytes.
TEST(Mp4IlstValues, NonTextDataOfAKnownAtomIsBinary) {
  const auto tag = read_generic(m4a_with_items({item(kTitle, {data_atom(21, Bytes{0, 7})})}));
  ASSERT_EQ(tag.items.size(), 1u);
  EXPECT_EQ(tag.items[0].key, ItemKey::TrackTitle);
  EXPECT_EQ(tag.items[0].text(), nullptr);
  EXPECT_EQ(tag.items[0].value, ItemValue(BinaryValue{{0, 7}}));
}

TEST(Mp4IlstValues, OtherAtomsBecomeUnknownKeysNamedAsStored) {
  struct Case {
    const char* name;
    Bytes atom;
    std::string key_text;  // empty: a known key
    ItemKey key;
    ItemValue value;
  };
  // The single byte A9 of the atom name becomes C2 A9 in the UTF-8 key text. A freeform atom maps
  // to a known key only if its mean matches as well: ARTISTS under org.example stays unknown,
  // while "Artists" under com.apple.iTunes is recognised whatever its case.
  const Case cases[] = {
      {"copyright-sign atom",
       item("\xA9"
            "wrt",
            {utf8_data("Composer")}),
       "\xC2\xA9"
       "wrt",
       ItemKey::Unknown, TextValue{"Composer"}},
      {"integer atom", item("cpil", {data_atom(21, Bytes{1})}), "cpil", ItemKey::Unknown,
       BinaryValue{{1}}},
      {"other freeform name", freeform("com.apple.iTunes", "MOOD", {utf8_data("calm")}),
       "----:com.apple.iTunes:MOOD", ItemKey::Unknown, TextValue{"calm"}},
      {"ARTISTS under another mean", freeform("org.example", "ARTISTS", {utf8_data("A")}),
       "----:org.example:ARTISTS", ItemKey::Unknown, TextValue{"A"}},
      {"ARTISTS in another case", freeform("com.apple.iTunes", "Artists", {utf8_data("A")}), "",
       ItemKey::TrackArtists, TextValue{"A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto tag = read_generic(m4a_with_items({c.atom}));
    ASSERT_EQ(tag.items.size(), 1u);
    EXPECT_EQ(tag.items[0].key, c.key);
    EXPECT_EQ(tag.items[0].unknown_key, c.key_text);
    EXPECT_EQ(tag.items[0].value, c.value);
  }
}

TEST(Mp4IlstValues, AnItemWithoutDataGivesNothingButIsKept) {
  auto result = read_bytes(m4a_with_items({item("xyzw", {box("abcd", Bytes{1, 2})})}));
  ASSERT_TRUE(result);
  // The reference points into result, which has to stay alive for as long as ilst is used.
  const auto& ilst = static_cast<const Mp4Ilst&>(*result->tags.at(0));
  ASSERT_EQ(ilst.items().size(), 1u);
  EXPECT_TRUE(ilst.items()[0].intact);
  // The header range spans the whole atom, child box included, which is how an atom without a data
  // atom can be kept byte for byte.
  EXPECT_EQ(to_bytes(ilst.bytes(ilst.items()[0].header)), item("xyzw", {box("abcd", Bytes{1, 2})}));
  EXPECT_TRUE(ilst.to_generic().items.empty());
}

TEST(Mp4IlstValues, DataAtomFieldsAreKeptInTheNativeModel) {
  // The first byte is the version and the next three are the type code, so 01 00 00 01 means
  // version 1, type 1. The locale takes the following four bytes, and the payload is what remains:
  // the single "x".
  const Bytes data = box("data", cat({Bytes{0x01, 0x00, 0x00, 0x01}, be32(0x656E5553), text("x")}));
  auto result = read_bytes(m4a_with_items({item(kTitle, {data})}));
  ASSERT_TRUE(result);
  const auto& ilst = static_cast<const Mp4Ilst&>(*result->tags.at(0));
  const DataAtom& atom = ilst.items().at(0).data.at(0);
  EXPECT_EQ(atom.version, 1);
  EXPECT_EQ(atom.type_code, 1u);
  EXPECT_EQ(atom.locale, 0x656E5553u);
  EXPECT_EQ(to_bytes(ilst.bytes(atom.payload)), text("x"));
}

}  // namespace
}  // namespace tagsmith::engine::mp4::testing
