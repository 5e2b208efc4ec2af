// The comment structure a Vorbis comment model renders, byte for byte, and
// where its pictures go once they are edited.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/vorbis/base64.h"
#include "engine/vorbis/vorbis_comment_reader.h"
#include "engine/vorbis/vorbis_keys.h"
#include "vorbis/comment_builder.h"
#include "vorbis/tag_summary.h"

namespace tagsmith::engine {
namespace {

using testing::Bytes;
using testing::comment_bytes;
using testing::encode_base64;
using testing::picture_bytes;
using testing::picture_field;
using testing::PictureParts;
using testing::split_comment_bytes;

VorbisComments parse(const Bytes& bytes) {
  ByteReader reader(bytes);
  auto comments = parse_vorbis_comments(reader, {});
  EXPECT_TRUE(comments) << comments.error().text();
  return std::move(*comments);
}

// Type and data byte tell the pictures of one test apart. The rest comes from the defaults of
// PictureParts, so with the description "d" the structure has 32 + 9 + 1 + 2 = 44 bytes: eight
// numbers, "image/png", "d" and the data.
PictureParts picture(uint32_t type, uint8_t byte, std::string description = "d") {
  PictureParts parts;
  parts.type = type;
  parts.description = std::move(description);
  parts.data = {byte, byte};
  return parts;
}

// Returns the fields in stored order, without the vendor. A failed render or split is recorded and
// gives an empty list, so the caller can go on to its comparison.
std::vector<std::string> fields_of(const Result<std::vector<uint8_t>>& rendered) {
  EXPECT_TRUE(rendered) << rendered.error().text();
  if (!rendered) return {};
  auto structure = split_comment_bytes(*rendered);
  EXPECT_TRUE(structure);
  return structure ? structure->fields : std::vector<std::string>{};
}

bool remove_all(uint32_t) {
  return true;
}

// Stored fields must come out as they were read, not encoded anew. The cases include those where
// decoding and encoding again would change bytes: a name in lower case, missing padding, a byte
// after the picture data, base64 that does not decode.
TEST(VorbisRender, AnUnchangedTagRendersTheBytesItWasReadFrom) {
  const std::string cover = encode_base64(Bytes{0xFF, 0xD8, 0xFF, 0xE0});
  PictureParts with_tail = picture(4, 9);
  Bytes tail_structure = picture_bytes(with_tail);
  tail_structure.push_back(0x00);  // a byte after the picture data
  // The 44 bytes leave two over after fourteen groups of three, so the encoded picture ends in one
  // '='. Dropping it gives a field that differs from what encoding the picture again would write.
  std::string unpadded = picture_field(picture(5, 7));
  while (unpadded.back() == '=') unpadded.pop_back();
  const struct {
    std::string what;
    Bytes bytes;
  } cases[] = {
      {"text fields in their stored case, an empty value, an odd vendor",
       comment_bytes("Xiph \xFF vendor", {"tItLe=x", "COMMENT=", "CUSTOM=a=b", "ARTIST=1"})},
      {"fields without a name", comment_bytes("v", {"NOEQUALS", "=orphan", "TITLE=t"})},
      {"an empty vendor and no fields", comment_bytes("", {})},
      {"a picture field in canonical base64", comment_bytes("v", {picture_field(picture(3, 1))})},
      {"a picture field named in lower case",
       comment_bytes("v", {picture_field(picture(3, 1), "metadata_block_picture")})},
      {"a picture field without its base64 padding", comment_bytes("v", {unpadded})},
      {"a picture structure with a byte after its data",
       comment_bytes("v", {"METADATA_BLOCK_PICTURE=" + encode_base64(tail_structure)})},
      {"a picture field that does not decode",
       comment_bytes("v", {"METADATA_BLOCK_PICTURE=not base64!"})},
      {"a legacy cover with its MIME field",
       comment_bytes("v", {"COVERART=" + cover, "COVERARTMIME=image/jpeg"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const VorbisComments comments = parse(c.bytes);
    for (const PictureHome home : {PictureHome::Fields, PictureHome::Blocks}) {
      // A tag read from bytes keeps its own vendor, so "ignored" must not show up; the home makes
      // no difference either, because there are no block pictures.
      auto rendered = comments.render_structure(home, "ignored");
      ASSERT_TRUE(rendered) << rendered.error().text();
      EXPECT_EQ(*rendered, c.bytes);
    }
  }
}

TEST(VorbisRender, NewFieldsAreNameEqualsValueAfterTheStoredOnes) {
  VorbisComments comments = parse(comment_bytes("vendor", {"ALBUM=a"}));
  // The literal is cut before the e because a hex escape takes all the hex digits that follow:
  // \x9Fe would be read as one number.
  comments.append_item(text_item(ItemKey::TrackTitle,
                                 "Gr\xC3\xBC\xC3\x9F"
                                 "e"));
  auto rendered = comments.render({});
  ASSERT_TRUE(rendered);
  EXPECT_EQ(*rendered, comment_bytes("vendor", {"ALBUM=a",
                                                "TITLE=Gr\xC3\xBC\xC3\x9F"
                                                "e"}));
}

TEST(VorbisRender, ANewTagWritesTheVendorItIsGivenAndAReadTagItsOwn) {
  VorbisComments fresh;
  EXPECT_FALSE(fresh.has_vendor());
  auto rendered = fresh.render_structure(PictureHome::Fields, "reference libFLAC");
  ASSERT_TRUE(rendered);
  EXPECT_EQ(*rendered, comment_bytes("reference libFLAC", {}));
  // Rendering again with an empty vendor gives an empty one: the name passed above was used for
  // that rendering and not kept.
  rendered = fresh.render({});
  ASSERT_TRUE(rendered);
  EXPECT_EQ(*rendered, comment_bytes("", {}));

  // An empty vendor that was read is still a vendor, so has_vendor() is true and "other" is not
  // taken in its place.
  const VorbisComments read = parse(comment_bytes("", {}));
  EXPECT_TRUE(read.has_vendor());
  rendered = read.render_structure(PictureHome::Fields, "other");
  ASSERT_TRUE(rendered);
  EXPECT_EQ(*rendered, comment_bytes("", {}));
}

TEST(VorbisRender, MoreFieldsThanTheReaderAcceptsAreRefused) {
  VorbisComments comments;
  for (size_t i = 0; i < kMaxCommentFields; ++i) {
    // append_item(), not insert_item(), which would replace the field before it and never reach
    // the limit.
    comments.append_item(text_item(ItemKey::Comment, ""));
  }
  ASSERT_TRUE(comments.render({}));
  comments.append_item(text_item(ItemKey::Comment, ""));
  auto rendered = comments.render({});
  ASSERT_FALSE(rendered);
  EXPECT_EQ(rendered.error().text(), Error::too_much_data().text());
}

// The fields of a tag with every kind of picture: a decoded
// METADATA_BLOCK_PICTURE field, a field that does not decode, two legacy
// covers (the first does not decode) with their MIME fields and one MIME
// field more.
const std::initializer_list<std::string>& every_picture_field() {
  // static, because an initializer_list only points to its strings: the array behind it lives as
  // long as the list, and the function hands out a reference to that list.
  static const std::initializer_list<std::string> fields{"TITLE=t",
                                                         picture_field(picture(4, 1, "back")),
                                                         "METADATA_BLOCK_PICTURE=!!",
                                                         "COVERART=!!",
                                                         "COVERART=" + encode_base64(Bytes{2, 2}),
                                                         "COVERARTMIME=image/gif",
                                                         "COVERARTMIME=image/png",
                                                         "COVERARTMIME=image/bmp"};
  return fields;
}

// The same fields with a block picture beside them, as FLAC reads it.
VorbisComments tag_with_every_picture_kind() {
  VorbisComments comments = parse(comment_bytes("v", every_picture_field()));
  FlacPicture block;
  block.type_code = 8;
  block.data = {3};
  comments.add_block_picture(block);
  return comments;
}

// A removal takes out the pictures it selects, wherever they are, and leaves
// every other field as it was stored; only a change of the block pictures
// makes the container rewrite its picture blocks.
TEST(VorbisRender, ARemovalTakesOutThePicturesItSelectsAndNothingElse) {
  // The cases name the removed fields by their index in every_picture_field(). Legacy covers count
  // as type 3 and pair with MIME fields by position: the covers are fields 3 and 4, the MIME
  // fields 5, 6 and 7, so removing the cover at 4 takes the MIME field at 6. The cover at 3 does
  // not decode and stays with its MIME field at 5, and the one at 7 has no cover.
  const std::vector<std::string> all(every_picture_field());
  const auto without = [&](std::initializer_list<size_t> gone) {
    std::vector<std::string> kept;
    for (size_t i = 0; i < all.size(); ++i) {
      if (std::find(gone.begin(), gone.end(), i) == gone.end()) kept.push_back(all[i]);
    }
    return kept;
  };
  const struct {
    std::string what;
    std::function<bool(uint32_t)> which;
    std::vector<std::string> fields;
    size_t blocks_left;
    bool edited;
  } cases[] = {
      {"nothing selected", [](uint32_t) { return false; }, all, 1, false},
      {"front covers: the decoded legacy cover with its own MIME field (the second)",
       [](uint32_t type) { return type == 3; }, without({4, 6}), 1, false},
      {"the back cover field", [](uint32_t type) { return type == 4; }, without({1}), 1, false},
      {"the block picture", [](uint32_t type) { return type == 8; }, all, 0, true},
      {"everything that decodes", remove_all, without({1, 4, 6}), 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VorbisComments comments = tag_with_every_picture_kind();
    comments.remove_pictures(c.which);
    // Rendered for Blocks, so that the block picture is not among the fields and is counted by
    // itself below.
    EXPECT_EQ(fields_of(comments.render_structure(PictureHome::Blocks, {})), c.fields);
    EXPECT_EQ(comments.block_pictures().size(), c.blocks_left);
    // Only the cases that remove the block picture set the flag; taking a picture field out of the
    // comment does not.
    EXPECT_EQ(comments.pictures_edited(), c.edited);
  }
}

Picture new_picture(uint32_t type, std::string description) {
  Picture added;
  added.type_code = type;
  added.mime = MimeType::known(MimeType::Kind::Png);
  added.description = std::move(description);
  added.data = {0x89, 'P', 'N', 'G'};
  return added;
}

// First goes before every stored picture: a field before the first picture
// field where pictures live in fields, else the head of the block pictures;
// Last goes after them all. In FLAC the pictures that a writer put in the
// comment stay there, ahead of the block pictures in the picture list.
TEST(VorbisRender, AddedPicturesGoFirstOrLastInThePictureList) {
  const std::string back = picture_field(picture(4, 1, "back"));
  const struct {
    std::string what;
    std::initializer_list<std::string> fields;
    PictureHome home;
    PicturePlace place;
    std::vector<std::string> fields_after;  // "new" marks the new field
    std::vector<std::string> blocks_after;  // descriptions
    std::vector<std::string> list;          // descriptions, in picture-list order
  } cases[] = {
      {"Ogg, first: a field before the first picture field",
       {"TITLE=t", back, "ARTIST=a"},
       PictureHome::Fields,
       PicturePlace::First,
       {"TITLE=t", "new", back, "ARTIST=a"},
       {},
       {"new", "back"}},
      {"Ogg, last: after the fields",
       {"TITLE=t", back},
       PictureHome::Fields,
       PicturePlace::Last,
       {"TITLE=t", back},
       {"new"},
       {"back", "new"}},
      {"Ogg without picture fields, first: after the fields",
       {"TITLE=t"},
       PictureHome::Fields,
       PicturePlace::First,
       {"TITLE=t"},
       {"new"},
       {"new"}},
      {"FLAC, first: the first block, the comment's picture field stays",
       {"TITLE=t", back},
       PictureHome::Blocks,
       PicturePlace::First,
       {"TITLE=t", back},
       {"new", "block"},
       {"back", "new", "block"}},
      {"FLAC, last: the last block",
       {"TITLE=t"},
       PictureHome::Blocks,
       PicturePlace::Last,
       {"TITLE=t"},
       {"block", "new"},
       {"block", "new"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VorbisComments comments = parse(comment_bytes("v", c.fields));
    // The home must be set before add_picture(), which picks the place of a new picture by it.
    comments.set_picture_home(c.home);
    if (c.home == PictureHome::Blocks) {
      FlacPicture block;
      block.type_code = 8;
      block.description = "block";
      block.data = {3};
      comments.add_block_picture(block);
    }
    comments.add_picture(new_picture(3, "new"), c.place);

    // Rendered for Blocks in the Ogg cases too: pictures held in the block list then stay out of
    // the fields, and the two lists can be checked one by one.
    std::vector<std::string> fields = fields_of(comments.render_structure(PictureHome::Blocks, {}));
    const std::string added =
        picture_field({3, "image/png", "new", 0, 0, 0, 0, {0x89, 'P', 'N', 'G'}});
    for (std::string& field : fields) {
      if (field == added) field = "new";
    }
    EXPECT_EQ(fields, c.fields_after);
    std::vector<std::string> blocks;
    for (const FlacPicture& block : comments.block_pictures()) blocks.push_back(block.description);
    EXPECT_EQ(blocks, c.blocks_after);
    // False in one case alone, Ogg with a picture field and First: there the new picture becomes a
    // field and the block list is not touched.
    EXPECT_EQ(comments.pictures_edited(), !c.blocks_after.empty() || c.home == PictureHome::Blocks);
    std::vector<std::string> list;
    for (const Picture& listed : comments.to_generic().pictures) {
      list.push_back(listed.description.value_or("-"));
    }
    // Pictures from fields come before block pictures, so FLAC with First still lists "back" ahead
    // of "new".
    EXPECT_EQ(list, c.list);
  }
}

// A cover write (the front covers removed, the new one added first) keeps
// every other picture as stored, also the ones a writer would not encode
// the same way again; the same write twice gives the same bytes.
TEST(VorbisRender, ACoverWriteKeepsTheOtherPicturesByteForByte) {
  PictureParts with_tail = picture(6, 9, "");
  Bytes tail_structure = picture_bytes(with_tail);
  tail_structure.push_back(0x00);  // a byte after the picture data
  const std::string tail_field = "METADATA_BLOCK_PICTURE=" + encode_base64(tail_structure);
  // With an empty description the structure has 43 bytes, one over after fourteen groups of three,
  // so here two '=' are dropped.
  std::string unpadded = picture_field(picture(5, 7, ""));
  while (unpadded.back() == '=') unpadded.pop_back();
  const std::string front = picture_field(picture(3, 1, ""));
  const std::string empty_description = picture_field(picture(4, 2, ""));
  const Bytes stored =
      comment_bytes("v", {"TITLE=t", front, unpadded, "ARTIST=a", tail_field, empty_description});

  // The removal has to come first: the new picture is of type 3 itself and would be taken out by
  // it.
  const auto cover_write = [](VorbisComments& comments) {
    comments.remove_pictures([](uint32_t type) { return type == 3; });
    comments.add_picture(new_picture(3, ""), PicturePlace::First);
  };
  for (const PictureHome home : {PictureHome::Fields, PictureHome::Blocks}) {
    SCOPED_TRACE(home == PictureHome::Fields ? "Ogg" : "FLAC");
    VorbisComments comments = parse(stored);
    comments.set_picture_home(home);
    FlacPicture block;
    block.type_code = 8;
    block.data = {3};
    if (home == PictureHome::Blocks) comments.add_block_picture(block);
    cover_write(comments);
    const Bytes once = *comments.render_structure(home, {});
    std::vector<std::string> expected{"TITLE=t", unpadded, "ARTIST=a", tail_field,
                                      empty_description};
    const std::string added =
        picture_field({3, "image/png", "", 0, 0, 0, 0, {0x89, 'P', 'N', 'G'}});
    if (home == PictureHome::Fields) {
      // The stored front cover stood at index 1 and is gone; the first picture field left is the
      // unpadded one, now at 1, and the new cover goes before it.
      expected.insert(expected.begin() + 1, added);
    } else {
      // The size is asserted first because the next line needs the index 1. There the old block,
      // of type 8, must follow the new cover and be otherwise unchanged.
      ASSERT_EQ(comments.block_pictures().size(), 2u);
      EXPECT_EQ(comments.block_pictures()[1], block);
    }
    EXPECT_EQ(fields_of(once), expected);

    VorbisComments again = parse(once);
    again.set_picture_home(home);
    if (home == PictureHome::Blocks) {
      // Block pictures are not part of the comment bytes rendered for FLAC, so they are carried
      // over by hand to give the second write the same start.
      for (const FlacPicture& picture : comments.block_pictures()) again.add_block_picture(picture);
    }
    // This write removes the cover that the first one added and puts an equal one in its place, so
    // neither the fields nor the blocks may change.
    cover_write(again);
    EXPECT_EQ(*again.render_structure(home, {}), once);
    EXPECT_EQ(again.block_pictures(), comments.block_pictures());
  }
}

// The size a container checks before rendering is the size rendered, for
// every kind of field and picture and both homes of the picture list.
TEST(VorbisRender, TheStructureSizeIsTheRenderedSize) {
  VorbisComments comments = tag_with_every_picture_kind();
  const auto check = [](const VorbisComments& tag, std::string_view stage) {
    for (PictureHome home : {PictureHome::Blocks, PictureHome::Fields}) {
      for (std::string_view vendor : {std::string_view(), std::string_view("vendor")}) {
        auto rendered = tag.render_structure(home, vendor);
        ASSERT_TRUE(rendered) << rendered.error().text();
        EXPECT_EQ(tag.structure_size(home, vendor), rendered->size())
            << stage << ", home " << static_cast<int>(home) << ", vendor " << vendor;
        // render_structure_into() appends, so the buffer starts with three bytes of its own and
        // the comparison begins behind them.
        std::vector<uint8_t> appended{1, 2, 3};
        ASSERT_TRUE(tag.render_structure_into(appended, home, vendor, 5));
        EXPECT_EQ(Bytes(appended.begin() + 3, appended.end()), *rendered);
      }
    }
  };
  check(comments, "as read");
  // Data of 1, 2, 3 and 4 bytes gives every remainder of a division by three, so all three lengths
  // of base64 padding occur. The pictures add up: the last round checks a tag with four new ones.
  for (uint8_t length = 0; length < 4; ++length) {
    Picture added;
    added.type_code = 3;
    added.description = "front";
    added.data = Bytes(length + 1u, 0x5A);
    comments.add_picture(added, PicturePlace::Last);
    check(comments, "pictures added");
  }
  // A text without '=', a field with an empty value and one with an empty name: the size must
  // count their bytes as stored.
  check(parse(comment_bytes("v", {"unnamed field", "A=", "=b"})), "odd fields");
}

}  // namespace
}  // namespace tagsmith::engine
