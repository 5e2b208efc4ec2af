// The comment structure a Vorbis comment model renders, byte for byte, and
// where its pictures go once they are edited.
#include <gtest/gtest.h>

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

PictureParts picture(uint32_t type, uint8_t byte, std::string description = "d") {
  PictureParts parts;
  parts.type = type;
  parts.description = std::move(description);
  parts.data = {byte, byte};
  return parts;
}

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

TEST(VorbisRender, AnUnchangedTagRendersTheBytesItWasReadFrom) {
  const std::string cover = encode_base64(Bytes{0xFF, 0xD8, 0xFF, 0xE0});
  PictureParts with_tail = picture(4, 9);
  Bytes tail_structure = picture_bytes(with_tail);
  tail_structure.push_back(0x00);  // a byte after the picture data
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
      auto rendered = comments.render_structure(home, "ignored");
      ASSERT_TRUE(rendered) << rendered.error().text();
      EXPECT_EQ(*rendered, c.bytes);
    }
  }
}

TEST(VorbisRender, NewFieldsAreNameEqualsValueAfterTheStoredOnes) {
  VorbisComments comments = parse(comment_bytes("vendor", {"ALBUM=a"}));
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
  rendered = fresh.render({});
  ASSERT_TRUE(rendered);
  EXPECT_EQ(*rendered, comment_bytes("", {}));

  const VorbisComments read = parse(comment_bytes("", {}));
  EXPECT_TRUE(read.has_vendor());
  rendered = read.render_structure(PictureHome::Fields, "other");
  ASSERT_TRUE(rendered);
  EXPECT_EQ(*rendered, comment_bytes("", {}));
}

TEST(VorbisRender, MoreFieldsThanTheReaderAcceptsAreRefused) {
  VorbisComments comments;
  for (size_t i = 0; i < kMaxCommentFields; ++i) {
    comments.append_item(text_item(ItemKey::Comment, ""));
  }
  ASSERT_TRUE(comments.render({}));
  comments.append_item(text_item(ItemKey::Comment, ""));
  auto rendered = comments.render({});
  ASSERT_FALSE(rendered);
  EXPECT_EQ(rendered.error().text(), Error::too_much_data().text());
}

// A tag with every kind of picture: a decoded METADATA_BLOCK_PICTURE field,
// a field that does not decode, two legacy covers (the first does not
// decode) with their MIME fields, and a block picture.
VorbisComments tag_with_every_picture_kind() {
  VorbisComments comments = parse(comment_bytes(
      "v", {"TITLE=t", picture_field(picture(4, 1, "back")), "METADATA_BLOCK_PICTURE=!!",
            "COVERART=!!", "COVERART=" + encode_base64(Bytes{2, 2}), "COVERARTMIME=image/gif",
            "COVERARTMIME=image/png", "COVERARTMIME=image/bmp"}));
  FlacPicture block;
  block.type_code = 8;
  block.data = {3};
  comments.add_block_picture(block);
  return comments;
}

TEST(VorbisRender, ThePictureListBeforeAndAfterTheFirstPictureEdit) {
  VorbisComments comments = tag_with_every_picture_kind();
  const std::vector<std::string> before{"TrackTitle=t", "picture 4 image/png back 2",
                                        "picture 3 image/png - 2", "picture 8 - - 1"};
  EXPECT_EQ(testing::summary_of(comments.to_generic()), before);
  EXPECT_FALSE(comments.pictures_edited());

  // Removing nothing still moves every decoded picture into the picture list.
  comments.remove_pictures([](uint32_t) { return false; });
  EXPECT_TRUE(comments.pictures_edited());
  EXPECT_EQ(testing::summary_of(comments.to_generic()), before);
  ASSERT_EQ(comments.block_pictures().size(), 3u);
  // The fields that did not decode stay, the undecodable cover with its own
  // MIME field; the decoded cover's MIME field and the unpaired one go.
  EXPECT_EQ(fields_of(comments.render_structure(PictureHome::Blocks, {})),
            (std::vector<std::string>{"TITLE=t", "METADATA_BLOCK_PICTURE=!!", "COVERART=!!",
                                      "COVERARTMIME=image/gif"}));
}

TEST(VorbisRender, AfterAnEditPicturesBecomeFieldsOnlyWhereTheyLiveInFields) {
  VorbisComments comments = tag_with_every_picture_kind();
  comments.remove_pictures([](uint32_t type) { return type == 8; });
  Picture added;
  added.type_code = 3;
  added.mime = MimeType::known(MimeType::Kind::Png);
  added.data = {5};
  comments.add_picture(added, PicturePlace::First);

  const std::vector<std::string> kept{"TITLE=t", "METADATA_BLOCK_PICTURE=!!", "COVERART=!!",
                                      "COVERARTMIME=image/gif"};
  EXPECT_EQ(fields_of(comments.render_structure(PictureHome::Blocks, {})), kept);

  // Ogg: the picture list follows the other fields as METADATA_BLOCK_PICTURE
  // fields (the legacy cover among them), and reads back in the same order.
  auto as_fields = comments.render_structure(PictureHome::Fields, {});
  const std::vector<std::string> fields = fields_of(as_fields);
  ASSERT_EQ(fields.size(), kept.size() + 3);
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), fields.begin()));
  for (size_t i = kept.size(); i < fields.size(); ++i) {
    EXPECT_EQ(fields[i].rfind("METADATA_BLOCK_PICTURE=", 0), 0u) << fields[i];
  }
  const VorbisComments reread = parse(*as_fields);
  EXPECT_EQ(testing::summary_of(reread.to_generic()),
            (std::vector<std::string>{"TrackTitle=t", "picture 3 image/png - 1",
                                      "picture 4 image/png back 2", "picture 3 image/png - 2"}));
  EXPECT_EQ(reread.to_generic().pictures, comments.to_generic().pictures);
}

TEST(VorbisRender, AddedPicturesGoFirstOrLastAndKeepTheirFields) {
  VorbisComments comments = parse(comment_bytes("v", {picture_field(picture(4, 1, "back"))}));
  Picture first;
  first.type_code = 3;
  first.description = "front";
  first.data = {0x89, 'P', 'N', 'G'};
  Picture last;
  last.type_code = 200;
  last.mime = MimeType::parse("image/webp");
  last.data = {7};
  comments.add_picture(first, PicturePlace::First);
  comments.add_picture(last, PicturePlace::Last);
  const auto& pictures = comments.block_pictures();
  ASSERT_EQ(pictures.size(), 3u);
  EXPECT_EQ(pictures[0].description, "front");
  EXPECT_EQ(pictures[0].mime, "");  // absent: empty text
  EXPECT_EQ(pictures[1].description, "back");
  EXPECT_EQ(pictures[2].type_code, 200u);
  EXPECT_EQ(pictures[2].mime, "image/webp");
  EXPECT_EQ(pictures[2].description, "");

  comments.remove_pictures(remove_all);
  EXPECT_TRUE(comments.is_empty());
  EXPECT_EQ(fields_of(comments.render({})), std::vector<std::string>{});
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
        std::vector<uint8_t> appended{1, 2, 3};
        ASSERT_TRUE(tag.render_structure_into(appended, home, vendor, 5));
        EXPECT_EQ(Bytes(appended.begin() + 3, appended.end()), *rendered);
      }
    }
  };
  check(comments, "as read");
  for (uint8_t length = 0; length < 4; ++length) {
    Picture added;
    added.type_code = 3;
    added.description = "front";
    added.data = Bytes(length + 1u, 0x5A);
    comments.add_picture(added, PicturePlace::Last);
    check(comments, "pictures added");
  }
  check(parse(comment_bytes("v", {"unnamed field", "A=", "=b"})), "odd fields");
}

}  // namespace
}  // namespace tagsmith::engine
