/*
 * Checks how a GenericTag, a list of items plus a list of pictures, is turned into AudioTags by
 * audio_tags_from_tag. Many tests hold a table of cases: each row's items go into a new tag, the
 * tag is converted, and a single result field is compared. Where one key outranks another, rows
 * put the items in differing orders, which separates rules about rank from rules about position.
 * The last test checks the mapping between picture codes, types and names that the picture tests
 * depend on when they pass raw codes.
 */
#include <gtest/gtest.h>

#include "util/read_conversion.h"

namespace tagsmith {
namespace {

using engine::GenericTag;
using engine::ItemKey;
using engine::MimeType;
using engine::Picture;
using engine::text_item;

// Leaves the description untouched, so a test that needs one sets it afterwards. Without a mime
// argument the picture keeps its default MIME state, which the conversion is expected to report as
// nullopt.
Picture picture(uint32_t code, std::vector<uint8_t> data, std::optional<std::string> mime = {}) {
  Picture p;
  p.type_code = code;
  p.data = std::move(data);
  if (mime) p.mime = MimeType::parse(*mime);
  return p;
}

TEST(AudioTagsFromTag, EmptyTagHasEmptyArtistListsAndNothingElse) {
  AudioTags expected;
  expected.artists = std::vector<std::string>{};
  expected.album_artists = std::vector<std::string>{};
  // Comparing whole objects covers the fields not named here as well: one that came out different
  // from its default would fail the test.
  EXPECT_EQ(audio_tags_from_tag(GenericTag{}), expected);
}

TEST(AudioTagsFromTag, FirstItemOfEachKeyWins) {
  GenericTag tag;
  // The repeated keys carry different texts, so the result shows which of the two items was taken.
  tag.items = {
      text_item(ItemKey::TrackTitle, "First"), text_item(ItemKey::TrackTitle, "Second"),
      text_item(ItemKey::Comment, "c1"),       text_item(ItemKey::Comment, "c2"),
      text_item(ItemKey::AlbumTitle, ""),      text_item(ItemKey::Genre, "Rock"),
  };
  const AudioTags tags = audio_tags_from_tag(tag);
  EXPECT_EQ(tags.title, "First");
  EXPECT_EQ(tags.comment, "c1");
  EXPECT_EQ(tags.album, "");  // an empty text is present
  EXPECT_EQ(tags.genre, "Rock");
}

// One TrackArtists item is enough to make the list decide, wherever it stands among the items;
// without one, each TrackArtist item gives one name, untrimmed. The only row that splits has the
// single value "A" beside the list value "A, B, C": cut at comma and space, the first piece equals
// "A", so three names result. With "Earth, Wind & Fire" in both fields the first piece is "Earth",
// which differs from the single value, and the name stays whole.
TEST(AudioTagsFromTag, NamesFromTheListFieldOrElseFromEachSingleValueItemNeverSplit) {
  using Texts = std::vector<std::string>;
  // Built by hand because its value must be bytes instead of text. The row using it expects "" in
  // its place, so the names stay aligned with the items.
  engine::TagItem binary_single;
  binary_single.key = ItemKey::TrackArtist;
  binary_single.value = engine::BinaryValue{{1, 2}};
  struct Case {
    const char* name;
    std::vector<engine::TagItem> items;
    Texts artists;
  };
  const Case cases[] = {
      {"the list decides, one name per value; the joined single value is not added",
       {text_item(ItemKey::TrackArtist, "Crosby, Stills, Nash & Young, Neil Young"),
        text_item(ItemKey::TrackArtists, "Crosby, Stills, Nash & Young"),
        text_item(ItemKey::TrackArtists, "Neil Young")},
       {"Crosby, Stills, Nash & Young", "Neil Young"}},
      {"an earlier join: the single value is its first piece",
       {text_item(ItemKey::TrackArtist, "A"), text_item(ItemKey::TrackArtists, "A, B, C")},
       {"A", "B", "C"}},
      {"a listed name with a comma stays whole when the single value is not its first piece",
       {text_item(ItemKey::TrackArtist, "Earth, Wind & Fire"),
        text_item(ItemKey::TrackArtists, "Earth, Wind & Fire")},
       {"Earth, Wind & Fire"}},
      {"a listed name with a comma and no single value stays whole",
       {text_item(ItemKey::TrackArtists, "A, B")},
       {"A, B"}},
      {"an empty list value still decides",
       {text_item(ItemKey::TrackArtists, ""), text_item(ItemKey::TrackArtist, "Solo")},
       {""}},
      {"a single artist keeps its comma and its spaces",
       {text_item(ItemKey::TrackArtist, " Earth, Wind & Fire ")},
       {" Earth, Wind & Fire "}},
      {"one element per single-artist item, in order",
       {text_item(ItemKey::TrackArtist, "X"), text_item(ItemKey::Genre, "Pop"),
        text_item(ItemKey::TrackArtist, "Y")},
       {"X", "Y"}},
      {"a single-artist item that is no text gives an empty name",
       {binary_single, text_item(ItemKey::TrackArtist, "Z")},
       {"", "Z"}},
      {"album artists are no track artists", {text_item(ItemKey::AlbumArtist, "Band")}, {}},
  };
  for (const Case& c : cases) {
    // All rows share one assertion, so the row's name has to be added to the failure message to
    // tell them apart.
    SCOPED_TRACE(c.name);
    GenericTag tag;
    tag.items = c.items;
    EXPECT_EQ(audio_tags_from_tag(tag).artists, c.artists);
  }
}

// Follows the track artist rule except for the split: "X" beside the list value "X, Y" stays one
// name here, while the same pattern in the track artist fields would give two.
TEST(AudioTagsFromTag, AlbumArtistsFromTheListFieldOrElseEachSingleValueNeverSplit) {
  using Texts = std::vector<std::string>;
  struct Case {
    const char* name;
    std::vector<engine::TagItem> items;
    Texts album_artists;
  };
  const Case cases[] = {
      {"one name with commas",
       {text_item(ItemKey::AlbumArtist, "Earth, Wind & Fire")},
       {"Earth, Wind & Fire"}},
      {"several single values (ID3v2.4 NUL-separated, several Vorbis fields)",
       {text_item(ItemKey::AlbumArtist, "X"), text_item(ItemKey::AlbumArtist, "Y")},
       {"X", "Y"}},
      {"the list decides",
       {text_item(ItemKey::AlbumArtist, "X, Y"), text_item(ItemKey::AlbumArtists, "X"),
        text_item(ItemKey::AlbumArtists, "Y")},
       {"X", "Y"}},
      {"no earlier join for album artists: a single list value stays whole",
       {text_item(ItemKey::AlbumArtist, "X"), text_item(ItemKey::AlbumArtists, "X, Y")},
       {"X, Y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GenericTag tag;
    tag.items = c.items;
    EXPECT_EQ(audio_tags_from_tag(tag).album_artists, c.album_artists);
  }
}

// Rank goes by key and not by position: the plain comment wins although it stands last, and the
// alternate one loses although it stands first. With none of the three keys the comment is
// nullopt, not an empty text.
TEST(AudioTagsFromTag, CommentIsThePlainOneElseADescribedOneElseTheAlternateField) {
  struct Case {
    const char* name;
    std::vector<engine::TagItem> items;
    std::optional<std::string> comment;
  };
  const Case cases[] = {
      {"plain after described",
       {text_item(ItemKey::DescribedComment, "une note"),
        text_item(ItemKey::AlternateComment, "alt"), text_item(ItemKey::Comment, "plain")},
       "plain"},
      {"described before the alternate field",
       {text_item(ItemKey::AlternateComment, "alt"), text_item(ItemKey::DescribedComment, "d")},
       "d"},
      {"only the alternate field", {text_item(ItemKey::AlternateComment, "alt")}, "alt"},
      {"none", {text_item(ItemKey::TrackTitle, "t")}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GenericTag tag;
    tag.items = c.items;
    EXPECT_EQ(audio_tags_from_tag(tag).comment, c.comment);
  }
}

// The first item with the key settles the title even when it holds no text, so the search does not
// move on to "Later". Artist names differ: there a non-text item gives an empty name.
TEST(AudioTagsFromTag, NonTextFirstItemHidesLaterOnes) {
  GenericTag tag;
  engine::TagItem url;
  url.key = ItemKey::TrackTitle;
  url.value = engine::LocatorValue{"http://example.invalid/"};
  tag.items = {url, text_item(ItemKey::TrackTitle, "Later")};
  EXPECT_FALSE(audio_tags_from_tag(tag).title);
}

// A Year item that is present shuts out the recording date even when it cannot be read: "abc"
// beside "1999" gives no year. The date is cut to its leading four digits, so "1999-02-03" gives
// 1999 and "99" gives nothing.
TEST(AudioTagsFromTag, YearItemDecidesBeforeRecordingDate) {
  struct Case {
    std::vector<engine::TagItem> items;
    std::optional<uint32_t> year;
  };
  const Case cases[] = {
      {{text_item(ItemKey::Year, "2001"), text_item(ItemKey::RecordingDate, "1999")}, 2001},
      {{text_item(ItemKey::Year, "abc"), text_item(ItemKey::RecordingDate, "1999")}, {}},
      {{text_item(ItemKey::RecordingDate, "1999-02-03")}, 1999},
      {{text_item(ItemKey::RecordingDate, "99")}, {}},
  };
  for (const Case& c : cases) {
    GenericTag tag;
    tag.items = c.items;
    EXPECT_EQ(audio_tags_from_tag(tag).year, c.year);
  }
}

// Number and total are read separately, and the position is absent only when neither can be read.
// An empty number with total "12" gives {nullopt, 12}. "3/12" is not taken apart, so as a number
// it fails and leaves no position, while "0" is a valid number and is kept.
TEST(AudioTagsFromTag, PositionsNeedOneParsablePart) {
  struct Case {
    std::vector<engine::TagItem> items;
    std::optional<ApiPosition> track;
  };
  const Case cases[] = {
      {{text_item(ItemKey::TrackNumber, "3"), text_item(ItemKey::TrackTotal, "12")},
       ApiPosition{3, 12}},
      {{text_item(ItemKey::TrackNumber, "3/12")}, std::nullopt},
      {{text_item(ItemKey::TrackNumber, ""), text_item(ItemKey::TrackTotal, "12")},
       ApiPosition{std::nullopt, 12}},
      {{text_item(ItemKey::TrackNumber, "0")}, ApiPosition{0, std::nullopt}},
      {{text_item(ItemKey::TrackNumber, " 3")}, std::nullopt},
  };
  for (const Case& c : cases) {
    GenericTag tag;
    tag.items = c.items;
    EXPECT_EQ(audio_tags_from_tag(tag).track, c.track);
  }
}

// Front covers move ahead and both groups keep their own order: data bytes 1, 2, 3, 4 with codes
// 8, 3, 200, 3 come out as 2, 4, 1, 3.
TEST(AudioTagsFromTag, FrontCoversComeFirstAndTheFirstIsTheImage) {
  GenericTag tag;
  tag.pictures = {
      picture(8, {1}, "image/png"),     // Artist
      picture(3, {2}, "IMAGE/JPG"),     // CoverFront
      picture(200, {3}, "image/webp"),  // undefined code
      picture(3, {4}),                  // second CoverFront, no MIME type
  };
  // Only this picture has a description, so finding it at index 0 shows that it moved along with
  // its data.
  tag.pictures[1].description = "front";
  const AudioTags tags = audio_tags_from_tag(tag);
  ASSERT_TRUE(tags.all_images);
  const auto& images = *tags.all_images;
  // Stops the test here on a wrong count, since the checks below index up to 3.
  ASSERT_EQ(images.size(), 4u);
  EXPECT_EQ(images[0], (AudioImage{{2}, ApiAudioImageType::CoverFront, "image/jpeg", "front"}));
  EXPECT_EQ(images[1],
            (AudioImage{{4}, ApiAudioImageType::CoverFront, std::nullopt, std::nullopt}));
  EXPECT_EQ(images[2], (AudioImage{{1}, ApiAudioImageType::Artist, "image/png", std::nullopt}));
  EXPECT_EQ(images[3], (AudioImage{{3}, ApiAudioImageType::Other, "image/webp", std::nullopt}));
  EXPECT_EQ(tags.image, images[0]);
}

// The picture is still listed, but it does not stand in for the missing front cover: image stays
// unset.
TEST(AudioTagsFromTag, NoFrontCoverMeansNoImage) {
  GenericTag tag;
  tag.pictures = {picture(0, {9}, "image/gif")};
  const AudioTags tags = audio_tags_from_tag(tag);
  ASSERT_TRUE(tags.all_images);
  EXPECT_EQ(tags.all_images->front().pic_type, ApiAudioImageType::Other);
  EXPECT_FALSE(tags.image);
}

// Codes 0 to 20 must survive the way to a type and back, both as code and as name. The loop ends
// at 20 because 21 falls back to Other, whose own code is 0, so it could not return to 21. Names
// must match exactly, including case and leading space.
TEST(ImageTypes, CodesAndNamesCorrespond) {
  EXPECT_EQ(image_type_from_code(0), ApiAudioImageType::Other);
  EXPECT_EQ(image_type_from_code(1), ApiAudioImageType::Icon);
  EXPECT_EQ(image_type_from_code(3), ApiAudioImageType::CoverFront);
  EXPECT_EQ(image_type_from_code(20), ApiAudioImageType::PublisherLogo);
  EXPECT_EQ(image_type_from_code(21), ApiAudioImageType::Other);
  for (uint32_t code = 0; code <= 20; ++code) {
    const ApiAudioImageType type = image_type_from_code(code);
    EXPECT_EQ(image_type_code(type), code);
    EXPECT_EQ(image_type_from_name(image_type_name(type)), type);
  }
  EXPECT_FALSE(image_type_from_name("coverFront"));
  EXPECT_FALSE(image_type_from_name(" CoverFront"));
}

}  // namespace
}  // namespace tagsmith
