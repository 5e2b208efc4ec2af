/*
 * Checks that the FLAC picture parser returns the stored values unchanged, that the generic
 * picture made from them is normalised, and that damaged lengths are refused. The tests build a
 * valid structure with the helper, then cut or alter its bytes.
 */
#include <gtest/gtest.h>

#include "engine/vorbis/flac_picture.h"
#include "vorbis/comment_builder.h"

namespace tagsmith::engine {
namespace {

using testing::Bytes;
using testing::picture_bytes;
using testing::PictureParts;

TEST(FlacPicture, ReadsEveryFieldAsStored) {
  PictureParts parts;
  parts.type = 200;  // undefined codes are kept
  parts.mime = "IMAGE/JPG";
  parts.description = "Caf\xC3\xA9";
  parts.width = 640;
  parts.height = 480;
  parts.depth = 32;
  parts.colours = 16;
  parts.data = {1, 2, 3, 4, 5};
  auto parsed = parse_flac_picture(picture_bytes(parts));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->type_code, 200u);
  EXPECT_EQ(parsed->mime, "IMAGE/JPG");
  EXPECT_EQ(parsed->description, "Caf\xC3\xA9");
  EXPECT_EQ(parsed->width, 640u);
  EXPECT_EQ(parsed->height, 480u);
  EXPECT_EQ(parsed->colour_depth, 32u);
  EXPECT_EQ(parsed->indexed_colours, 16u);
  EXPECT_EQ(parsed->data, (Bytes{1, 2, 3, 4, 5}));

  // Only the conversion normalises: the parsed structure still says "IMAGE/JPG", while the generic
  // picture's type is named "image/jpeg".
  const Picture generic = parsed->to_picture();
  EXPECT_EQ(generic.type_code, 200u);
  ASSERT_TRUE(generic.mime);
  EXPECT_EQ(generic.mime->name(), "image/jpeg");
  EXPECT_EQ(generic.description, "Caf\xC3\xA9");
  EXPECT_EQ(generic.data, (Bytes{1, 2, 3, 4, 5}));
}

TEST(FlacPicture, EmptyMimeTypeAndDescriptionAreAbsentInTheGenericPicture) {
  PictureParts parts;
  parts.mime = "";
  parts.description = "";
  parts.data = {};
  auto parsed = parse_flac_picture(picture_bytes(parts));
  ASSERT_TRUE(parsed);
  const Picture generic = parsed->to_picture();
  EXPECT_FALSE(generic.mime);
  EXPECT_FALSE(generic.description);
  EXPECT_TRUE(generic.data.empty());
}

TEST(FlacPicture, EveryTruncationFailsAndTrailingBytesAreIgnored) {
  const Bytes whole = picture_bytes(PictureParts{});
  for (size_t length = 0; length < whole.size(); ++length) {
    auto parsed = parse_flac_picture(std::span<const uint8_t>(whole).first(length));
    ASSERT_FALSE(parsed) << "cut at " << length;
    EXPECT_EQ(parsed.error().kind(), ErrorKind::NotAPicture);
  }
  Bytes padded = whole;
  padded.insert(padded.end(), {0, 0, 0});
  auto parsed = parse_flac_picture(padded);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->data, PictureParts{}.data);
}

TEST(FlacPicture, LengthsBeyondTheDataFail) {
  // A MIME length of 4 GiB - 1, a description length one byte too long and a
  // data length one byte too long.
  Bytes huge_mime;
  // The type is followed by a MIME length of 0xFFFFFFFF with only nine bytes behind it.
  testing::put_u32be(huge_mime, 3);
  testing::put_u32be(huge_mime, 0xFFFFFFFF);
  testing::append(huge_mime, "image/png");

  PictureParts parts;
  Bytes long_description = picture_bytes(parts);
  // The type and the MIME length take 8 bytes, so with "image/png" the description length starts
  // at 17 and its low byte is at 20. Raising 5 to 6 shifts the later numbers by one byte: the data
  // length then reads 00 00 04 89, which is 1161, with three bytes left.
  long_description[8 + parts.mime.size() + 3] += 1;
  Bytes long_data = picture_bytes(parts);
  // The byte just before the data is the low byte of the data length, which becomes 5 for 4 stored
  // bytes.
  long_data[long_data.size() - parts.data.size() - 1] += 1;

  for (const Bytes& bytes : {huge_mime, long_description, long_data}) {
    EXPECT_FALSE(parse_flac_picture(bytes));
  }
}

}  // namespace
}  // namespace tagsmith::engine
