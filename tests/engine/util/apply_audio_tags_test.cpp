/*
 * Checks how apply_audio_tags() turns an AudioTags record into calls on a native tag, and what
 * those calls leave in it. Each test builds a record, applies it to a RecordingTag and compares
 * the tag's log with the exact calls expected, its generic view with the items and pictures that
 * should remain, or both. The log catches needless or reordered calls that would leave the same
 * content; the view catches wrong placement and leftovers. Tests that start from existing content
 * put it straight into the view, which keeps it out of the log.
 */
#include "util/apply_audio_tags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace tagsmith {
namespace {

using engine::GenericTag;
using engine::ItemKey;
using engine::MimeType;
using engine::Picture;
using engine::PicturePlace;
using engine::TagItem;
using engine::text_item;
using Log = std::vector<std::string>;
using Strings = std::vector<std::string>;

// A tag that logs every call of the write side and keeps a generic view of
// what the calls leave, with the acceptance rule of a real model: keys it
// refuses are dropped by append_item.
class RecordingTag final : public engine::NativeTag {
 public:
  // With no argument the set is empty and every key is accepted. A test that needs a format with
  // gaps names the refused keys here; the value of format() has no part in it.
  explicit RecordingTag(std::set<ItemKey> refused = {}) : refused_(std::move(refused)) {}

  engine::TagFormat format() const noexcept override { return engine::TagFormat::Id3v2; }
  GenericTag to_generic() const override { return view; }

  bool accepts(ItemKey key) const noexcept override { return !refused_.contains(key); }
  // Logged under its own verb, so an implementation that removed a key this way instead of
  // replacing it with nothing would fail the log comparisons, although the view would end up the
  // same.
  void remove_items(ItemKey key) override {
    log.push_back("remove " + std::string(engine::item_key_name(key)));
    std::erase_if(view.items, [&](const TagItem& item) { return item.key == key; });
  }
  void append_item(const TagItem& item) override {
    // The call is logged before the acceptance check, so an append of a refused key still shows in
    // the log while the view stays unchanged. The text is dereferenced, so the item must be a text
    // item.
    log.push_back("append " + std::string(engine::item_key_name(item.key)) + "=" + *item.text());
    if (accepts(item.key)) view.items.push_back(item);
  }
  // Logged as "replace Key=a|b" ("replace Key" for none); the new items take
  // the place of the first one of the key, as a real model does.
  void replace_items(ItemKey key, const std::vector<TagItem>& items) override {
    std::string entry = "replace " + std::string(engine::item_key_name(key));
    // The "=" comes with the first item only, which keeps no items apart from one empty item: no
    // items give "replace TrackTitle", one empty text gives "replace TrackTitle=". The texts "A",
    // "" and "C" give "=A||C".
    for (size_t i = 0; i < items.size(); ++i) entry += (i == 0 ? "=" : "|") + *items[i].text();
    log.push_back(entry);
    const auto first = std::find_if(view.items.begin(), view.items.end(),
                                    [&](const TagItem& item) { return item.key == key; });
    // Kept as an index because the erase below invalidates the iterator. Nothing before the first
    // match is erased, so the index still marks the right place afterwards. If no item has the
    // key, it equals the size and the new items go to the end. For example, with TrackArtists at
    // positions 4 and 6 of seven items, the index is 4, five items survive the erase, and the new
    // ones go in ahead of the item that stood at 5.
    const auto at = first - view.items.begin();
    std::erase_if(view.items, [&](const TagItem& item) { return item.key == key; });
    // The old items are already gone by now, so a refused key loses what it had and gains nothing.
    if (accepts(key)) view.items.insert(view.items.begin() + at, items.begin(), items.end());
  }
  bool holds(ItemKey key) const override { return view.first(key) != nullptr; }

  bool accepts_pictures() const noexcept override { return true; }
  // Logged with the codes the selection takes, among every 8-bit code.
  void remove_pictures(const std::function<bool(uint32_t)>& which) override {
    std::string codes;
    size_t selected = 0;
    // A predicate cannot be printed, so it is tried on each code from 0 to 255 and the log lists
    // those it takes: one that picks only front covers gives "remove pictures 3". All 256 taken
    // are written as "of every type", which spares the tables the full list.
    for (uint32_t code = 0; code < 256; ++code) {
      if (!which(code)) continue;
      ++selected;
      if (!codes.empty()) codes += ',';
      codes += std::to_string(code);
    }
    log.push_back("remove pictures " + (selected == 256 ? std::string("of every type") : codes));
    std::erase_if(view.pictures, [&](const Picture& picture) { return which(picture.type_code); });
  }
  void add_picture(Picture picture, PicturePlace place) override {
    log.push_back(std::string("add picture ") + (place == PicturePlace::First ? "first" : "last") +
                  " " + std::to_string(picture.type_code));
    // First puts the picture ahead of everything already held, so several pictures added with
    // First would end up in reverse order; Last keeps the order of the calls.
    const auto at = place == PicturePlace::First ? view.pictures.begin() : view.pictures.end();
    view.pictures.insert(at, std::move(picture));
  }

  // Public so that tests can fill the view before the call and read both members after it. The log
  // is never cleared, so a tag used for two calls holds the entries of both.
  Log log;
  GenericTag view;

 private:
  std::set<ItemKey> refused_;
};

// A record with one field present.
template <class T, class V>
AudioTags only(std::optional<T> AudioTags::*field, V value) {
  AudioTags tags;
  // The field's type and the value's type are deduced separately, and the explicit conversion
  // joins them. This lets the tables pass a string literal for a text field or a plain int for the
  // year.
  tags.*field = T(std::move(value));
  return tags;
}

// One row of the tables below. The calls are the whole log in order, so an extra call fails a row
// just as a missing one does.
struct FieldCase {
  const char* what;
  AudioTags tags;
  Log calls;
};

// A list of names is written twice: joined with ", " under the single key, and one by one under
// the list key. With one name the list key is replaced by nothing, because the joined text already
// is the name; "Earth, Wind & Fire" must not be taken for several artists. An empty list makes no
// calls at all, so it does not clear the field; clearing goes through the removed set. In a
// position, a missing part makes no call, which leaves the stored one alone.
TEST(ApplyAudioTags, EachFieldReplacesItsItems) {
  const FieldCase cases[] = {
      {"nothing present", {}, {}},
      {"title", only(&AudioTags::title, "Song"), {"replace TrackTitle=Song"}},
      {"an empty title is a title", only(&AudioTags::title, ""), {"replace TrackTitle="}},
      {"one artist, with a comma in the name: no list field",
       only(&AudioTags::artists, Strings{"Earth, Wind & Fire"}),
       {"replace TrackArtist=Earth, Wind & Fire", "replace TrackArtists"}},
      {"two artists: joined, and listed one by one",
       only(&AudioTags::artists, Strings{"Crosby, Stills, Nash & Young", "Neil Young"}),
       {"replace TrackArtist=Crosby, Stills, Nash & Young, Neil Young",
        "replace TrackArtists=Crosby, Stills, Nash & Young|Neil Young"}},
      {"three artists, one empty",
       only(&AudioTags::artists, Strings{"A", "", "C"}),
       {"replace TrackArtist=A, , C", "replace TrackArtists=A||C"}},
      {"no artists", only(&AudioTags::artists, Strings{}), {}},
      {"album", only(&AudioTags::album, "Record"), {"replace AlbumTitle=Record"}},
      {"year", only(&AudioTags::year, 2024), {"replace Year=2024", "replace RecordingDate=2024"}},
      {"year 0", only(&AudioTags::year, 0), {"replace Year=0", "replace RecordingDate=0"}},
      {"genre, as given", only(&AudioTags::genre, "(17)"), {"replace Genre=(17)"}},
      {"track number and total",
       only(&AudioTags::track, ApiPosition{3, 12}),
       {"replace TrackNumber=3", "replace TrackTotal=12"}},
      {"track number alone keeps the total",
       only(&AudioTags::track, ApiPosition{3, std::nullopt}),
       {"replace TrackNumber=3"}},
      {"track total alone keeps the number",
       only(&AudioTags::track, ApiPosition{std::nullopt, 12}),
       {"replace TrackTotal=12"}},
      {"a track with neither part", only(&AudioTags::track, ApiPosition{}), {}},
      {"disc number and total",
       only(&AudioTags::disc, ApiPosition{1, 2}),
       {"replace DiscNumber=1", "replace DiscTotal=2"}},
      {"disc total alone",
       only(&AudioTags::disc, ApiPosition{std::nullopt, 4294967295}),
       {"replace DiscTotal=4294967295"}},
      {"album artists",
       only(&AudioTags::album_artists, Strings{"Earth, Wind & Fire", "B"}),
       {"replace AlbumArtist=Earth, Wind & Fire, B", "replace AlbumArtists=Earth, Wind & Fire|B"}},
      {"one album artist",
       only(&AudioTags::album_artists, Strings{"Solo"}),
       {"replace AlbumArtist=Solo", "replace AlbumArtists"}},
      {"no album artists", only(&AudioTags::album_artists, Strings{}), {}},
      {"comment", only(&AudioTags::comment, "Nice"), {"replace Comment=Nice"}},
  };
  for (const FieldCase& c : cases) {
    // A new tag for each row, since the log would otherwise still hold the calls of the rows
    // before.
    RecordingTag tag;
    apply_audio_tags(c.tags, tag);
    EXPECT_EQ(tag.log, c.calls) << c.what;
  }
}

// A record with the fields removed.
AudioTags removing(std::initializer_list<AudioField> fields) {
  AudioTags tags;
  // Only the removed set is filled; the value fields stay absent, so the calls seen come from the
  // removal alone.
  for (AudioField field : fields) tags.removed.add(field);
  return tags;
}

// Removal shows up as a replace with no items, for every key that the field covers. Comment covers
// three keys here, whereas writing a comment to an empty tag touches only the plain one. When
// Image and AllImages are both removed, a single call covers the two, with no separate removal of
// code 3.
TEST(ApplyAudioTags, EachRemovedFieldRemovesEveryKeyOfIt) {
  const FieldCase cases[] = {
      {"title", removing({AudioField::Title}), {"replace TrackTitle"}},
      {"artists, with the list field",
       removing({AudioField::Artists}),
       {"replace TrackArtist", "replace TrackArtists"}},
      {"album", removing({AudioField::Album}), {"replace AlbumTitle"}},
      {"year, both its keys",
       removing({AudioField::Year}),
       {"replace Year", "replace RecordingDate"}},
      {"genre", removing({AudioField::Genre}), {"replace Genre"}},
      {"track, both parts",
       removing({AudioField::Track}),
       {"replace TrackNumber", "replace TrackTotal"}},
      {"disc, both parts",
       removing({AudioField::Disc}),
       {"replace DiscNumber", "replace DiscTotal"}},
      {"album artists, with the list field",
       removing({AudioField::AlbumArtists}),
       {"replace AlbumArtist", "replace AlbumArtists"}},
      {"comment: every kind reading could give",
       removing({AudioField::Comment}),
       {"replace Comment", "replace DescribedComment", "replace AlternateComment"}},
      {"image: the front covers", removing({AudioField::Image}), {"remove pictures 3"}},
      {"all images", removing({AudioField::AllImages}), {"remove pictures of every type"}},
      {"image and all images",
       removing({AudioField::Image, AudioField::AllImages}),
       {"remove pictures of every type"}},
  };
  for (const FieldCase& c : cases) {
    RecordingTag tag;
    apply_audio_tags(c.tags, tag);
    EXPECT_EQ(tag.log, c.calls) << c.what;
  }
}

TEST(ApplyAudioTags, RemovingTheCoverKeepsTheOtherPicturesAndAllImagesReplaceWhatIsLeft) {
  RecordingTag tag;
  tag.view.pictures = {Picture{4, {}, {}, engine::SharedBytes(std::vector<uint8_t>{'b'})},
                       Picture{3, {}, {}, engine::SharedBytes(std::vector<uint8_t>{'f'})}};
  apply_audio_tags(removing({AudioField::Image}), tag);
  ASSERT_EQ(tag.view.pictures.size(), 1u);
  EXPECT_EQ(tag.view.pictures.front().type_code, 4u);

  // The same tag is used again and now holds only the back cover. Removing all images while also
  // giving a new image must first clear that cover and then add the new one, so a single picture
  // of type 3 is left; the removal must not swallow the image given with it.
  AudioTags tags = removing({AudioField::AllImages});
  tags.image = AudioImage{engine::SharedBytes(std::vector<uint8_t>{'n'}),
                          ApiAudioImageType::CoverFront, std::nullopt, std::nullopt};
  apply_audio_tags(tags, tag);
  ASSERT_EQ(tag.view.pictures.size(), 1u);
  EXPECT_EQ(tag.view.pictures.front().type_code, 3u);
}

// The alternate field goes only when neither a plain nor a described comment is stored, because
// only then was it the comment that reading gave; left in place it would sit beside the new text
// as a stale one. In that case the new comment does not take the alternate's place but follows the
// title at the end. Described comments survive a write in each row and go only on removal.
TEST(ApplyAudioTags, CommentReplacesThePlainOnesAndTheAlternateFieldOnlyWhenItWasRead) {
  struct CommentCase {
    const char* what;
    std::vector<TagItem> stored;
    std::optional<std::string> written;  // nullopt: removed
    std::vector<TagItem> left;
  };
  const CommentCase cases[] = {
      {"plain and described: the described one stays",
       {text_item(ItemKey::DescribedComment, "note"), text_item(ItemKey::Comment, "old"),
        text_item(ItemKey::AlternateComment, "alt")},
       "new",
       {text_item(ItemKey::DescribedComment, "note"), text_item(ItemKey::Comment, "new"),
        text_item(ItemKey::AlternateComment, "alt")}},
      {"only the alternate field: it was what reading gave, so it goes",
       {text_item(ItemKey::AlternateComment, "alt"), text_item(ItemKey::TrackTitle, "t")},
       "new",
       {text_item(ItemKey::TrackTitle, "t"), text_item(ItemKey::Comment, "new")}},
      {"a described comment was read: the alternate field stays",
       {text_item(ItemKey::DescribedComment, "note"), text_item(ItemKey::AlternateComment, "alt")},
       "new",
       {text_item(ItemKey::DescribedComment, "note"), text_item(ItemKey::AlternateComment, "alt"),
        text_item(ItemKey::Comment, "new")}},
      {"removed: no comment of any kind is left to read",
       {text_item(ItemKey::Comment, "old"), text_item(ItemKey::DescribedComment, "note"),
        text_item(ItemKey::AlternateComment, "alt"), text_item(ItemKey::TrackTitle, "t")},
       std::nullopt,
       {text_item(ItemKey::TrackTitle, "t")}},
  };
  for (const CommentCase& c : cases) {
    RecordingTag tag;
    tag.view.items = c.stored;
    AudioTags tags =
        c.written ? only(&AudioTags::comment, *c.written) : removing({AudioField::Comment});
    apply_audio_tags(tags, tag);
    EXPECT_EQ(tag.view.items, c.left) << c.what;
  }
}

// The fields are set in a different order from the one in which they are written, to show that the
// caller's order does not matter. Keys already in the tag keep their positions, and the unknown
// MOOD item is untouched. TrackTotal stays 12 because the record gives only the number. Keys new
// to the tag follow at the end, from AlbumTitle to AlbumArtist, in the order apply_audio_tags()
// writes them.
TEST(ApplyAudioTags, ReplacedItemsKeepTheirPlaceAndNewOnesFollowSoASecondWriteChangesNothing) {
  RecordingTag tag;
  tag.view.items = {
      text_item(ItemKey::Comment, "old comment"), text_item(ItemKey::TrackTitle, "Old"),
      engine::unknown_text_item("MOOD", "calm"),  text_item(ItemKey::TrackTotal, "12"),
      text_item(ItemKey::TrackArtists, "X"),      text_item(ItemKey::TrackArtist, "X"),
      text_item(ItemKey::TrackArtists, "Y"),
  };
  AudioTags tags;
  tags.comment = "c";
  tags.disc = ApiPosition{1, 2};
  tags.album_artists = {{"AA"}};
  tags.track = ApiPosition{3, std::nullopt};
  tags.genre = "g";
  tags.year = 2001;
  tags.album = "al";
  tags.artists = {{"A", "B"}};
  tags.title = "t";
  apply_audio_tags(tags, tag);

  const std::vector<TagItem> items = {
      text_item(ItemKey::Comment, "c"),
      text_item(ItemKey::TrackTitle, "t"),
      engine::unknown_text_item("MOOD", "calm"),
      text_item(ItemKey::TrackTotal, "12"),
      text_item(ItemKey::TrackArtists, "A"),
      text_item(ItemKey::TrackArtists, "B"),
      text_item(ItemKey::TrackArtist, "A, B"),
      text_item(ItemKey::AlbumTitle, "al"),
      text_item(ItemKey::Year, "2001"),
      text_item(ItemKey::RecordingDate, "2001"),
      text_item(ItemKey::Genre, "g"),
      text_item(ItemKey::TrackNumber, "3"),
      text_item(ItemKey::DiscNumber, "1"),
      text_item(ItemKey::DiscTotal, "2"),
      text_item(ItemKey::AlbumArtist, "AA"),
  };
  EXPECT_EQ(tag.view.items, items);
  // New items carry the neutral language and no description.
  for (const TagItem& item : tag.view.items) {
    EXPECT_EQ(item.language, "XXX");
    EXPECT_EQ(item.description, "");
  }
  // By now every key written has a place of its own, so the second pass must replace each one
  // where it stands, without moving or doubling anything.
  apply_audio_tags(tags, tag);
  EXPECT_EQ(tag.view.items, items);
}

// If the list key were left alone when only one artist is given, the old entries "A" and "B" would
// outlive the change and contradict the new TrackArtist. The expected result therefore has no
// TrackArtists item at all.
TEST(ApplyAudioTags, OneArtistReplacesTheListToo) {
  RecordingTag tag;
  tag.view.items = {text_item(ItemKey::TrackArtist, "A"), text_item(ItemKey::TrackArtists, "A"),
                    text_item(ItemKey::TrackArtists, "B")};
  AudioTags tags;
  tags.artists = {{"Earth, Wind & Fire"}};
  apply_audio_tags(tags, tag);
  EXPECT_EQ(tag.view.items,
            std::vector<TagItem>{text_item(ItemKey::TrackArtist, "Earth, Wind & Fire")});
}

TEST(ApplyAudioTags, KeysTheFormatCannotStoreLoseTheirOldItemsAndGainNoNewOnes) {
  // As ID3v2 does with the year: only the recording date is stored.
  RecordingTag tag({ItemKey::Year});
  // The old year is placed in the view directly, past the acceptance rule. It must still go: left
  // behind, 1999 would stand beside the new recording date of 2024.
  tag.view.items = {text_item(ItemKey::Year, "1999")};
  AudioTags tags;
  tags.year = 2024;
  apply_audio_tags(tags, tag);
  EXPECT_EQ(tag.view.items, std::vector<TagItem>{text_item(ItemKey::RecordingDate, "2024")});
}

// Picture fixtures: a few bytes of each kind are all the sniffer needs.
const std::vector<uint8_t> kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0x0D};
const std::vector<uint8_t> kGif = {'G', 'I', 'F', '8', '9', 'a', 1, 0};
const std::vector<uint8_t> kWebp = {'R', 'I', 'F', 'F', 0x24, 0, 0, 0, 'W', 'E', 'B', 'P'};
const std::vector<uint8_t> kPdf = {'%', 'P', 'D', 'F', '-', '1', '.', '7'};
// Matches none of the kinds above, so the rows that use it show which type is chosen when the
// bytes do not decide.
const std::vector<uint8_t> kUnknown = {0x01, 0x02, 0x03, 0x04, 0x05};

// Takes the type before the data, the reverse of the member order in AudioImage, so that the rows
// below read alike: type, bytes, then the optional MIME type and description.
AudioImage image(ApiAudioImageType type, std::vector<uint8_t> data,
                 std::optional<std::string> mime = std::nullopt,
                 std::optional<std::string> description = std::nullopt) {
  return AudioImage{std::move(data), type, std::move(mime), std::move(description)};
}

// The expected counterpart of image(), with the numeric picture code in place of the API type.
// Leaving out the MIME type or the description means absent, which is not the same as empty.
Picture stored(uint32_t code, std::vector<uint8_t> data,
               std::optional<MimeType> mime = std::nullopt,
               std::optional<std::string> description = std::nullopt) {
  return Picture{code, std::move(mime), std::move(description), std::move(data)};
}

// A tag holding a back cover, a front cover, a picture of type other and a
// second front cover, in that order.
RecordingTag tag_with_pictures() {
  RecordingTag tag;
  // Front covers stand at the second and last places, so the tests can tell removing all of them
  // from removing the first, and placing a new picture at the head from putting it where an old
  // cover was. The log is still empty on return.
  tag.view.pictures = {stored(4, {'b'}), stored(3, {'f'}), stored(0, {'o'}), stored(3, {'g'})};
  return tag;
}

// Front covers move ahead of the rest, and the order within each group is kept: Other, CoverFront,
// BandLogo, CoverFront with data 1, 2, 3, 4 is stored as codes 3, 3, 0, 19 with data 2, 4, 1, 3. A
// list that is present but empty still removes every picture, unlike an empty artist list, which
// does nothing.
TEST(ApplyAudioTags, AllImagesReplaceEveryPictureFrontCoversFirst) {
  using T = ApiAudioImageType;
  struct PicturesCase {
    const char* what;
    std::vector<AudioImage> images;
    std::vector<Picture> result;
  };
  const MimeType png = MimeType::known(MimeType::Kind::Png);
  const MimeType jpeg = MimeType::known(MimeType::Kind::Jpeg);
  const PicturesCase cases[] = {
      {"none", {}, {}},
      {"back, front, other",
       {image(T::CoverBack, {'1'}, "image/png", "back"), image(T::CoverFront, {'2'}),
        image(T::Other, {'3'}, "IMAGE/JPG")},
       {stored(3, {'2'}), stored(4, {'1'}, png, "back"), stored(0, {'3'}, jpeg)}},
      {"the order among front covers and among the others is the caller's",
       {image(T::Other, {'1'}), image(T::CoverFront, {'2'}), image(T::BandLogo, {'3'}),
        image(T::CoverFront, {'4'})},
       {stored(3, {'2'}), stored(3, {'4'}), stored(0, {'1'}), stored(19, {'3'})}},
      // The caller's MIME type is kept as given: the bytes are not looked at.
      {"a PNG named JPEG", {image(T::CoverFront, kPng, "image/jpeg")}, {stored(3, kPng, jpeg)}},
      {"an unknown type keeps its case",
       {image(T::Media, kUnknown, "image/X-Custom")},
       {stored(6, kUnknown, MimeType::parse("image/X-Custom"))}},
  };
  for (const PicturesCase& c : cases) {
    RecordingTag tag = tag_with_pictures();
    AudioTags tags;
    tags.all_images = c.images;
    tags.image = image(T::CoverFront, kPng);  // ignored beside allImages
    apply_audio_tags(tags, tag);
    EXPECT_EQ(tag.view.pictures, c.result) << c.what;
    Log calls = {"remove pictures of every type"};
    // The expected calls follow from the expected pictures: one removal, then one add at the end
    // for each, already in final order. A call caused by the single image would break the match.
    for (size_t i = 0; i < c.result.size(); ++i) {
      calls.push_back("add picture last " + std::to_string(c.result[i].type_code));
    }
    EXPECT_EQ(tag.log, calls) << c.what;
  }
}

// The single image is stored as a front cover whatever type the caller names: BandLogo, code 19 in
// the test above, becomes 3 here. Both old covers go, the new one takes the head of the list,
// ahead of the back cover that used to lead, and the others keep their order.
TEST(ApplyAudioTags, ImageReplacesTheFrontCoversAndGoesFirst) {
  RecordingTag tag = tag_with_pictures();
  AudioTags tags;
  tags.image = image(ApiAudioImageType::BandLogo, kPng, std::nullopt, "logo");
  apply_audio_tags(tags, tag);
  EXPECT_EQ(tag.log, (Log{"remove pictures 3", "add picture first 3"}));
  const std::vector<Picture> pictures = {
      stored(3, kPng, MimeType::known(MimeType::Kind::Png), "logo"),
      stored(4, {'b'}),
      stored(0, {'o'}),
  };
  EXPECT_EQ(tag.view.pictures, pictures);
}

// For the single image, a type recognised from the bytes wins over the caller's, so PNG data named
// "image/jpeg" is stored as PNG. This is the opposite of the list of all images, where the given
// name stands. The caller's name counts only when the bytes are not recognised, and JPEG is the
// last resort, for empty data too.
TEST(ApplyAudioTags, ImageMimeTypeComesFromTheBytesThenTheCallerThenJpeg) {
  struct MimeCase {
    const char* what;
    std::vector<uint8_t> data;
    std::optional<std::string> given;
    MimeType expected;
  };
  const MimeCase cases[] = {
      {"PNG bytes named JPEG", kPng, "image/jpeg", MimeType::known(MimeType::Kind::Png)},
      {"GIF bytes unnamed", kGif, std::nullopt, MimeType::known(MimeType::Kind::Gif)},
      {"WebP bytes, a type of no known kind", kWebp, "image/png", MimeType::parse("image/webp")},
      {"bytes of another kind", kPdf, std::nullopt, MimeType::parse("application/pdf")},
      {"unknown bytes unnamed", kUnknown, std::nullopt, MimeType::known(MimeType::Kind::Jpeg)},
      {"no bytes", {}, std::nullopt, MimeType::known(MimeType::Kind::Jpeg)},
      {"unknown bytes named in capitals", kUnknown, "IMAGE/JPG",
       MimeType::known(MimeType::Kind::Jpeg)},
      {"unknown bytes named TIFF", kUnknown, "image/tiff", MimeType::known(MimeType::Kind::Tiff)},
      {"unknown bytes of a type we do not know", kUnknown, "Image/X-Mine",
       MimeType::parse("Image/X-Mine")},
  };
  for (const MimeCase& c : cases) {
    RecordingTag tag;
    AudioTags tags;
    tags.image = image(ApiAudioImageType::CoverFront, c.data, c.given);
    apply_audio_tags(tags, tag);
    ASSERT_EQ(tag.view.pictures.size(), 1u) << c.what;
    const Picture& picture = tag.view.pictures.front();
    EXPECT_EQ(picture.mime, c.expected) << c.what;
    // Compares the spelling as well: "IMAGE/JPG" must come out under the name of the known JPEG
    // type, while an unknown type such as "Image/X-Mine" must give the name that parsing it gives.
    EXPECT_EQ(picture.mime->name(), c.expected.name()) << c.what;
    EXPECT_EQ(picture.data, c.data) << c.what;
    // A description that was not given stays absent rather than turning into an empty text.
    EXPECT_FALSE(picture.description) << c.what;
  }
}

TEST(ApplyAudioTags, PicturesStayWhenNeitherPictureFieldIsPresent) {
  RecordingTag tag = tag_with_pictures();
  const std::vector<Picture> before = tag.view.pictures;
  AudioTags tags;
  tags.title = "t";
  apply_audio_tags(tags, tag);
  EXPECT_EQ(tag.view.pictures, before);
  // The log shows more than the unchanged view does: the pictures were not removed and added back,
  // as no picture call was made at all.
  EXPECT_EQ(tag.log, (Log{"replace TrackTitle=t"}));
}

}  // namespace
}  // namespace tagsmith
