/*
 * Checks how a Vorbis comment structure is parsed into a model and how that model becomes a
 * generic tag. The helper builds the bytes, `parse` runs the parser over them, and `items_of`
 * flattens the resulting tag into comparable rows. The model keeps names and values as stored,
 * while repairing UTF-8, splitting numbers from totals and leaving out unusable fields show up
 * only in the generic tag. Strict mode turns some of the skipped fields into errors.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/vorbis/vorbis_comment_reader.h"
#include "vorbis/comment_builder.h"

namespace tagsmith::engine {
namespace {

using testing::Bytes;
using testing::comment_bytes;
using testing::picture_field;
using testing::PictureParts;

// The reader ends with this call, and callers also pass temporary bytes, so whatever they read
// from the result later must not depend on either.
Result<VorbisComments> parse(const Bytes& bytes, const ReadOptions& options = {}) {
  ByteReader reader(bytes);
  return parse_vorbis_comments(reader, options);
}

// The unknown key comes last with a default, so rows for known keys can leave it out. The
// comparison still covers it, which means that a known key must come with an empty unknown key.
struct Item {
  ItemKey key;
  std::string text;
  std::string unknown_key = {};
  bool operator==(const Item&) const = default;
};

// Lets a failed comparison print the items readably instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const Item& item) {
  return out << item_key_name(item.key) << "[" << item.unknown_key << "]=" << item.text;
}

// An item without text becomes "<not text>", so it shows up as a mismatch instead of being dropped
// or dereferenced as null.
std::vector<Item> items_of(const GenericTag& tag) {
  std::vector<Item> items;
  for (const TagItem& item : tag.items) {
    items.push_back({item.key, item.text() ? *item.text() : "<not text>", item.unknown_key});
  }
  return items;
}

// The initializer_list only refers to its strings. They live as long as the row when the row is
// brace-initialised in a local array, as below; a row copied out of that scope would be left with
// dangling fields.
struct FieldCase {
  std::string_view what;
  std::initializer_list<std::string> fields;
  std::vector<Item> items;
};

TEST(VorbisComments, FieldsBecomeItemsInOrderWithTheirValuesAsStored) {
  // The literals with \xFF are split before "b", which would otherwise be read as a further hex
  // digit. An invalid byte becomes U+FFFD, stored as EF BF BD, in values and in unknown names
  // alike.
  const FieldCase cases[] = {
      {"names in any case",
       {"title=a", "Album=b", "ARTISTS=c", "artist=d"},
       {{ItemKey::TrackTitle, "a"},
        {ItemKey::AlbumTitle, "b"},
        {ItemKey::TrackArtists, "c"},
        {ItemKey::TrackArtist, "d"}}},
      {"a field without = and one with an empty name are skipped",
       {"TITLE=a", "NOEQUALS", "=orphan", "GENRE=b"},
       {{ItemKey::TrackTitle, "a"}, {ItemKey::Genre, "b"}}},
      {"an empty value is kept", {"COMMENT="}, {{ItemKey::Comment, ""}}},
      {"only the first = separates", {"COMMENT=a=b="}, {{ItemKey::Comment, "a=b="}}},
      {"several album artists stay separate items",
       {"ALBUMARTIST=X", "ALBUMARTIST=Y, Z"},
       {{ItemKey::AlbumArtist, "X"}, {ItemKey::AlbumArtist, "Y, Z"}}},
      {"YEAR before DATE, both kept in order",
       {"YEAR=2001", "DATE=1999-02-03"},
       {{ItemKey::Year, "2001"}, {ItemKey::RecordingDate, "1999-02-03"}}},
      {"the total aliases",
       {"TOTALTRACKS=12", "TRACKTOTAL=13", "TOTALDISCS=2", "DISCTOTAL=3", "DISCNUMBER=1"},
       {{ItemKey::TrackTotal, "12"},
        {ItemKey::TrackTotal, "13"},
        {ItemKey::DiscTotal, "2"},
        {ItemKey::DiscTotal, "3"},
        {ItemKey::DiscNumber, "1"}}},
      {"values are not trimmed", {"TRACKNUMBER= 3"}, {{ItemKey::TrackNumber, " 3"}}},
      {"unknown names keep their stored text",
       {"Mood=calm", "ORIGINALDATE=1970"},
       {{ItemKey::Unknown, "calm", "Mood"}, {ItemKey::OriginalReleaseDate, "1970"}}},
      {"invalid UTF-8 is replaced in the generic view",
       {"TITLE=a\xFF"
        "b",
        "N\xC3=v"},
       {{ItemKey::TrackTitle,
         "a\xEF\xBF\xBD"
         "b"},
        {ItemKey::Unknown, "v", "N\xEF\xBF\xBD"}}},
  };
  for (const FieldCase& c : cases) {
    auto comments = parse(comment_bytes("vendor", c.fields));
    ASSERT_TRUE(comments) << c.what << ": " << comments.error().text();
    EXPECT_EQ(items_of(comments->to_generic()), c.items) << c.what;
  }
}

// TRACKNUMBER=2/8 and DISCNUMBER=1/2, as kid3, ffmpeg and oggenc write them.
TEST(VorbisComments, NumberFieldsWithASlashGiveNumberAndTotalUnlessATotalFieldExists) {
  // Whether the part after the slash is used depends on the whole tag, not on the fields read so
  // far: "TOTALTRACKS=9" before the number and "disctotal=3" after it both win. Only the presence
  // of a total field counts, so "TRACKTOTAL=none" also keeps the 8 of "2/8" out. Trimming happens
  // only when there is a slash: " 2 / 8 " gives "2" and "8", but " 3" stays as it is.
  const FieldCase cases[] = {
      {"split at the first slash, parts trimmed",
       {"TRACKNUMBER= 2 / 8 ", "DISCNUMBER=1/2/3"},
       {{ItemKey::TrackNumber, "2"},
        {ItemKey::TrackTotal, "8"},
        {ItemKey::DiscNumber, "1"},
        {ItemKey::DiscTotal, "2/3"}}},
      {"a total alone, and an empty total",
       {"TRACKNUMBER=/12", "DISCNUMBER=4/"},
       {{ItemKey::TrackNumber, ""},
        {ItemKey::TrackTotal, "12"},
        {ItemKey::DiscNumber, "4"},
        {ItemKey::DiscTotal, ""}}},
      {"a total field wins, before or after the number, in any of its names",
       {"TOTALTRACKS=9", "TRACKNUMBER=2/8", "DISCNUMBER=1/2", "disctotal=3"},
       {{ItemKey::TrackTotal, "9"},
        {ItemKey::TrackNumber, "2"},
        {ItemKey::DiscNumber, "1"},
        {ItemKey::DiscTotal, "3"}}},
      {"a total field without a number still keeps the slash total out",
       {"TRACKNUMBER=2/8", "TRACKTOTAL=none"},
       {{ItemKey::TrackNumber, "2"}, {ItemKey::TrackTotal, "none"}}},
      {"only the track fields split",
       {"TRACKNUMBER=2/8", "DATE=2001/02", "TRACKTOTAL=8/9"},
       {{ItemKey::TrackNumber, "2"},
        {ItemKey::RecordingDate, "2001/02"},
        {ItemKey::TrackTotal, "8/9"}}},
      {"without a slash the value stays as stored",
       {"TRACKNUMBER= 3", "DISCNUMBER=1 "},
       {{ItemKey::TrackNumber, " 3"}, {ItemKey::DiscNumber, "1 "}}},
  };
  for (const FieldCase& c : cases) {
    auto comments = parse(comment_bytes("vendor", c.fields));
    ASSERT_TRUE(comments) << c.what << ": " << comments.error().text();
    EXPECT_EQ(items_of(comments->to_generic()), c.items) << c.what;
    // This has to come last, because it moves from the model that the line above still reads. Both
    // conversions must give the same items.
    EXPECT_EQ(items_of(std::move(*comments).into_generic()), c.items) << c.what;
  }
}

TEST(VorbisComments, TheModelKeepsVendorNamesAndValuesAsStored) {
  const Bytes bytes = comment_bytes("Xiph vendor \xFF", {"tItLe=x\xFF", "NOEQUALS", "Mood=calm"});
  auto comments = parse(bytes);
  ASSERT_TRUE(comments);
  EXPECT_EQ(comments->vendor(), "Xiph vendor \xFF");
  // The field without "=" stays in the model, as its whole text, to be written back.
  const std::vector<CommentField> expected{{"tItLe", "x\xFF", std::nullopt},
                                           {"", "NOEQUALS", std::nullopt, true},
                                           {"Mood", "calm", std::nullopt}};
  // Here the invalid bytes and the mixed case of the names are still present, unlike in the
  // generic tag. The fourth value, true, marks the field that was stored without "=", which sets
  // it apart from one with an empty name.
  EXPECT_EQ(comments->fields(), expected);
  EXPECT_EQ(comments->format(), TagFormat::VorbisComments);
  EXPECT_EQ(comments->to_generic().format, TagFormat::VorbisComments);
}

TEST(VorbisComments, ParsingStopsAfterTheLastFieldAndLeavesTheRestToTheContainer) {
  Bytes bytes = comment_bytes("v", {"TITLE=a"});
  // Taken before the extra byte is added, so it is the offset just after the last field.
  const size_t end = bytes.size();
  bytes.push_back(0x01);  // a framing bit, say
  ByteReader reader(bytes);
  ASSERT_TRUE(parse_vorbis_comments(reader, {}));
  EXPECT_EQ(reader.position(), end);
}

TEST(VorbisComments, StrictModeRefusesAFieldWithoutName) {
  ReadOptions strict;
  strict.parsing_mode = ParsingMode::Strict;
  // The default mode skips both of these fields. "=value" does contain the separator, but its
  // empty name is refused in the same way.
  for (const std::string field : {"NOEQUALS", "=value"}) {
    auto comments = parse(comment_bytes("v", {"TITLE=a", field}), strict);
    ASSERT_FALSE(comments) << field;
    EXPECT_EQ(comments.error().kind(), ErrorKind::BadData);
  }
}

struct DamageCase {
  std::string_view what;
  Bytes bytes;
  ErrorKind kind;
};

// Changes a copy, so one good structure can serve for all the rows. The four bytes from `offset`
// on must lie within the structure, as the index is not checked.
Bytes with_u32le_at(Bytes bytes, size_t offset, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  return bytes;
}

TEST(VorbisComments, LengthsAndCountsThatTheDataCannotHoldFail) {
  // The vendor length and its text take 4 + 6 bytes, which puts the count at 10. "TITLE=a" has 7
  // characters, so the second length is at 14 + 4 + 7 = 25 and the whole is 36 bytes long.
  const Bytes good = comment_bytes("vendor", {"TITLE=a", "ALBUM=b"});
  // Offsets: vendor length 0, count 10, first field length 14, second 25.
  const DamageCase cases[] = {
      {"empty", {}, ErrorKind::SizeMismatch},
      {"vendor length cut short", Bytes(good.begin(), good.begin() + 3), ErrorKind::SizeMismatch},
      {"vendor past the end", with_u32le_at(good, 0, 1000), ErrorKind::SizeMismatch},
      {"vendor of 4 GiB", with_u32le_at(good, 0, 0xFFFFFFFF), ErrorKind::SizeMismatch},
      {"no field count", Bytes(good.begin(), good.begin() + 10), ErrorKind::SizeMismatch},
      {"one field more than stored", with_u32le_at(good, 10, 3), ErrorKind::SizeMismatch},
      {"more fields than the bytes could hold", with_u32le_at(good, 10, 1000),
       ErrorKind::SizeMismatch},
      {"a huge field count", with_u32le_at(good, 10, 0xFFFFFFFF), ErrorKind::TooMuchData},
      {"just above the cap", with_u32le_at(good, 10, kMaxCommentFields + 1),
       ErrorKind::TooMuchData},
      {"field past the end", with_u32le_at(good, 25, 8), ErrorKind::SizeMismatch},
      {"field of 4 GiB", with_u32le_at(good, 14, 0xFFFFFFFF), ErrorKind::SizeMismatch},
      {"last field cut short", Bytes(good.begin(), good.end() - 1), ErrorKind::SizeMismatch},
  };
  for (const DamageCase& c : cases) {
    auto comments = parse(c.bytes);
    ASSERT_FALSE(comments) << c.what;
    EXPECT_EQ(comments.error().kind(), c.kind) << c.what;
  }
}

TEST(VorbisComments, TheFieldCountCapItselfIsAccepted) {
  Bytes bytes;
  // An empty vendor string, so the count follows directly. All the announced fields are really
  // stored, 7 bytes each, so that neither the cap nor a lack of data can cause a refusal.
  testing::put_u32le(bytes, 0);
  testing::put_u32le(bytes, kMaxCommentFields);
  for (size_t i = 0; i < kMaxCommentFields; ++i) {
    testing::put_u32le(bytes, 3);
    testing::append(bytes, "A=b");
  }
  auto comments = parse(bytes);
  ASSERT_TRUE(comments);
  EXPECT_EQ(comments->fields().size(), kMaxCommentFields);
}

// --- pictures --------------------------------------------------------------

PictureParts parts_of(uint32_t type, Bytes data, std::string mime = "image/png",
                      std::string description = "") {
  // Width, height, depth and colours keep the defaults of PictureParts.
  PictureParts parts;
  parts.type = type;
  parts.data = std::move(data);
  parts.mime = std::move(mime);
  parts.description = std::move(description);
  return parts;
}

TEST(VorbisComments, PictureFieldsArePicturesInFieldOrderAndNeverItems) {
  // The legacy COVERART field holds the bare image bytes in base64, without a picture structure
  // around them, so it has no place for a type, a MIME type or a description.
  const std::string png = testing::encode_base64(Bytes{0x89, 'P', 'N', 'G'});
  auto comments =
      parse(comment_bytes("v", {picture_field(parts_of(8, {1}, "image/gif", "artist")), "TITLE=a",
                                "COVERARTMIME=image/jpeg", "COVERART=" + png,
                                picture_field(parts_of(3, {2}, "", ""), "metadata_block_picture"),
                                "COVERART=" + png, "ALBUM=b"}));
  ASSERT_TRUE(comments);
  const GenericTag tag = comments->to_generic();
  // The picture fields and COVERARTMIME leave no items behind, not even under an unknown key.
  EXPECT_EQ(items_of(tag),
            (std::vector<Item>{{ItemKey::TrackTitle, "a"}, {ItemKey::AlbumTitle, "b"}}));
  ASSERT_EQ(tag.pictures.size(), 4u);

  EXPECT_EQ(tag.pictures[0].type_code, 8u);
  EXPECT_EQ(tag.pictures[0].mime, MimeType::parse("image/gif"));
  EXPECT_EQ(tag.pictures[0].description, "artist");
  EXPECT_EQ(tag.pictures[0].data, Bytes{1});

  // The first legacy cover takes the first COVERARTMIME, the second has none.
  EXPECT_EQ(tag.pictures[1].type_code, 3u);
  EXPECT_EQ(tag.pictures[1].mime, MimeType::parse("image/jpeg"));
  EXPECT_FALSE(tag.pictures[1].description);
  EXPECT_EQ(tag.pictures[1].data, (Bytes{0x89, 'P', 'N', 'G'}));

  EXPECT_EQ(tag.pictures[2].type_code, 3u);
  EXPECT_FALSE(tag.pictures[2].mime);
  EXPECT_FALSE(tag.pictures[2].description);
  EXPECT_EQ(tag.pictures[2].data, Bytes{2});

  EXPECT_EQ(tag.pictures[3].type_code, 3u);
  EXPECT_FALSE(tag.pictures[3].mime);
}

TEST(VorbisComments, PictureFieldsThatDoNotDecodeAreKeptButSkipped) {
  // The base64 here is valid, but the structure inside announces three data bytes and holds two.
  // This reaches the picture parser, whereas "not base64!" already fails in the decoder.
  const std::string truncated_block = [] {
    Bytes block = testing::picture_bytes(parts_of(3, {1, 2, 3}));
    block.pop_back();
    return "METADATA_BLOCK_PICTURE=" + testing::encode_base64(block);
  }();
  // A named list keeps its strings alive to the end of the test, which the later use of
  // `fields.begin()` needs. "COVERART=A" cannot be decoded because a single base64 character holds
  // only 6 bits.
  const std::initializer_list<std::string> fields{"METADATA_BLOCK_PICTURE=not base64!",
                                                  truncated_block, "COVERART=A", "TITLE=a",
                                                  picture_field(parts_of(4, {9}))};
  auto comments = parse(comment_bytes("v", fields));
  ASSERT_TRUE(comments);
  const GenericTag tag = comments->to_generic();
  EXPECT_EQ(items_of(tag), (std::vector<Item>{{ItemKey::TrackTitle, "a"}}));
  ASSERT_EQ(tag.pictures.size(), 1u);
  EXPECT_EQ(tag.pictures[0].type_code, 4u);
  // The broken ones stay in the model with their text, for a writer.
  ASSERT_EQ(comments->fields().size(), 5u);
  EXPECT_EQ(comments->fields()[0].value, "not base64!");
  // The field is kept, but without a parsed picture.
  EXPECT_FALSE(comments->fields()[1].picture);
  EXPECT_EQ(comments->fields()[2].value, "A");

  ReadOptions strict;
  strict.parsing_mode = ParsingMode::Strict;
  // Each broken field is parsed alone, so the error can only come from that field.
  for (const std::string& broken : {*fields.begin(), truncated_block}) {
    auto refused = parse(comment_bytes("v", {broken}), strict);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::NotAPicture);
  }
}

TEST(VorbisComments, WithoutPictureReadingPictureFieldsAreNeitherPicturesNorItems) {
  ReadOptions options;
  options.read_pictures = false;
  auto comments = parse(
      comment_bytes("v", {picture_field(parts_of(3, {1})), "COVERART=AAAA", "TITLE=a"}), options);
  ASSERT_TRUE(comments);
  const GenericTag tag = comments->to_generic();
  EXPECT_TRUE(tag.pictures.empty());
  EXPECT_EQ(items_of(tag), (std::vector<Item>{{ItemKey::TrackTitle, "a"}}));
}

TEST(VorbisComments, BlockPicturesFollowTheFieldPictures) {
  auto comments = parse(comment_bytes("v", {picture_field(parts_of(4, {1}))}));
  ASSERT_TRUE(comments);
  FlacPicture block;
  block.type_code = 3;
  block.data = {2};
  // Adds a picture that came from outside the comment fields. It goes after the field pictures
  // whatever its type: type 4 from the field stays ahead of type 3 from the block.
  comments->add_block_picture(block);
  const GenericTag tag = comments->to_generic();
  ASSERT_EQ(tag.pictures.size(), 2u);
  EXPECT_EQ(tag.pictures[0].type_code, 4u);
  EXPECT_EQ(tag.pictures[1].type_code, 3u);
  EXPECT_EQ(tag.pictures[1].data, Bytes{2});
}

}  // namespace
}  // namespace tagsmith::engine
