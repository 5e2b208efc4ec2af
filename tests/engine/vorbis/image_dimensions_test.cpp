// The size and depth a FLAC picture records, read from image headers.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/vorbis/flac_picture.h"
#include "engine/vorbis/image_dimensions.h"
#include "support/fixtures.h"
#include "vorbis/comment_builder.h"

namespace tagsmith::engine {
namespace {

using testing::append;
using testing::Bytes;
using testing::bytes_of;
using testing::put_u32be;

// For the JPEG segments, which store numbers high byte first: 300 becomes 01 2C.
void put_u16be(Bytes& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}
// For GIF and BMP, which store numbers low byte first: 300 becomes 2C 01.
void put_u16le(Bytes& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// A PNG signature, IHDR and, when `palette` is set, a chunk before PLTE and
// PLTE itself (CRCs are not checked, so zeros do).
Bytes png(uint32_t width, uint32_t height, uint8_t bit_depth, uint8_t colour_type,
          std::optional<size_t> palette = std::nullopt) {
  Bytes out = bytes_of("\x89PNG\r\n\x1A\n");
  // The length counts the chunk data only: two 4-byte sizes and five single bytes. The chunk name
  // and the CRC are not included.
  put_u32be(out, 13);
  append(out, "IHDR");
  put_u32be(out, width);
  put_u32be(out, height);
  out.insert(out.end(), {bit_depth, colour_type, 0, 0, 0});
  put_u32be(out, 0);
  if (palette) {
    put_u32be(out, 1);
    append(out, "gAMA");
    // One data byte and four CRC bytes. A reader has to step over this chunk by its length to
    // reach PLTE.
    out.insert(out.end(), {0, 0, 0, 0, 0});
    // A palette entry takes three bytes, so 5 entries give a length of 15, from which the reader
    // gets the 5 back.
    put_u32be(out, static_cast<uint32_t>(*palette * 3));
    append(out, "PLTE");
    out.resize(out.size() + *palette * 3 + 4, 0);
  }
  return out;
}

// SOI, an APP0 segment, a DHT segment (whose marker lies in the SOF range),
// then the frame header with the given marker.
Bytes jpeg(uint8_t frame_marker, uint16_t width, uint16_t height, uint8_t components) {
  Bytes out{0xFF, 0xD8, 0xFF, 0xE0};
  // A JPEG segment length includes its own two bytes but not the marker, so 4 covers the length
  // and "JF".
  put_u16be(out, 4);
  out.insert(out.end(), {'J', 'F'});
  out.insert(out.end(), {0xFF, 0xC4});
  put_u16be(out, 3);
  out.push_back(0);
  out.insert(out.end(), {0xFF, 0xFF, frame_marker});  // with a fill byte
  // The 8 fixed bytes are the length (2), the precision (1), the height (2), the width (2) and the
  // component count (1). Three components make 17.
  put_u16be(out, static_cast<uint16_t>(8 + 3 * components));
  out.push_back(8);
  // The frame header stores the height before the width, the reverse of this function's
  // parameters.
  put_u16be(out, height);
  put_u16be(out, width);
  out.push_back(components);
  out.resize(out.size() + 3 * components, 0);
  return out;
}

// In `packed` the top bit announces a global colour table, the low three bits give its size and
// bits 4 to 6 the colour depth less one. So 0xF7 means 2^(7+1) = 256 colours at depth 8, and 0x30
// means no table and depth 4.
Bytes gif(uint16_t width, uint16_t height, uint8_t packed) {
  Bytes out = bytes_of("GIF89a");
  put_u16le(out, width);
  put_u16le(out, height);
  out.insert(out.end(), {packed, 0, 0});
  return out;
}

// "BM" and the rest of the 14-byte file header.
Bytes bmp_file_header() {
  Bytes out(14, 0);
  out[0] = 'B';
  out[1] = 'M';
  return out;
}

Bytes bmp(int32_t width, int32_t height, uint16_t bit_count, uint32_t colours_used) {
  Bytes out = bmp_file_header();
  // The header size of 40, the width and the height, each four bytes low byte first. A negative
  // height, which marks rows stored top-down, goes through the cast as two's complement: -5
  // becomes FB FF FF FF.
  for (const uint32_t value : {40u, static_cast<uint32_t>(width), static_cast<uint32_t>(height)}) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
  }
  put_u16le(out, 1);
  put_u16le(out, bit_count);
  // Skips the four 32-bit fields between the bit count and the number of colours used. With the
  // last 4 bytes added below, the info header reaches its 40 bytes.
  out.resize(out.size() + 16, 0);
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<uint8_t>(colours_used >> shift));
  out.resize(out.size() + 4, 0);
  return out;
}

// Works on its own copy. `size` must not exceed the length of the bytes, or the result would be
// padded with zeros instead of cut.
Bytes cut(Bytes bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

struct DimensionCase {
  std::string what;
  Bytes bytes;
  std::optional<ImageDimensions> expected;
};

TEST(ImageDimensions, ReadsTheHeadersOfTheFourImageFormats) {
  Bytes core_bmp = bmp_file_header();
  // The 12-byte core header has 16-bit fields: width 3, height 2, one plane and 4 bits. It has no
  // field for the colours used, so the expected 16 is 2^4.
  core_bmp.insert(core_bmp.end(), {12, 0, 0, 0, 3, 0, 2, 0, 1, 0, 4, 0});
  // The expected values are width, height, bits per pixel and palette size. The bits cover all
  // channels: 16-bit truecolour with alpha gives 4 * 16 = 64, while a palette image keeps its
  // index depth. The cuts fall inside the fields: 20 bytes of PNG end after the width, 16 bytes of
  // JPEG right after the frame marker, and 30 bytes of BMP after the bit count, so even a header
  // lacking only its later fields is refused.
  const DimensionCase cases[] = {
      {"PNG truecolour", png(640, 480, 8, 2), ImageDimensions{640, 480, 24, 0}},
      {"PNG truecolour with alpha, 16 bits", png(3, 4, 16, 6), ImageDimensions{3, 4, 64, 0}},
      {"PNG greyscale", png(1, 1, 1, 0), ImageDimensions{1, 1, 1, 0}},
      {"PNG greyscale with alpha", png(2, 2, 8, 4), ImageDimensions{2, 2, 16, 0}},
      {"PNG with a palette of 5", png(9, 9, 4, 3, 5), ImageDimensions{9, 9, 4, 5}},
      {"PNG with a palette but no PLTE", png(9, 9, 8, 3), ImageDimensions{9, 9, 8, 0}},
      {"PNG of an undefined colour type", png(9, 9, 8, 5), std::nullopt},
      {"PNG cut inside IHDR", cut(png(9, 9, 8, 2), 20), std::nullopt},
      {"baseline JPEG, after a DHT segment", jpeg(0xC0, 300, 200, 3),
       ImageDimensions{300, 200, 24, 0}},
      {"progressive greyscale JPEG", jpeg(0xC2, 5, 6, 1), ImageDimensions{5, 6, 8, 0}},
      {"JPEG cut before its frame header", cut(jpeg(0xC0, 5, 6, 3), 16), std::nullopt},
      {"JPEG whose scan starts without a frame header",
       {0xFF, 0xD8, 0xFF, 0xDA, 0, 2},
       std::nullopt},
      {"GIF with a global colour table of 256", gif(8, 8, 0xF7), ImageDimensions{8, 8, 8, 256}},
      {"GIF without a global colour table", gif(16, 2, 0x30), ImageDimensions{16, 2, 4, 0}},
      {"GIF cut in its screen descriptor", cut(gif(8, 8, 0xF7), 9), std::nullopt},
      {"BMP of 24 bits stored top-down", bmp(7, -5, 24, 0), ImageDimensions{7, 5, 24, 0}},
      {"BMP of 8 bits, palette size left out", bmp(2, 2, 8, 0), ImageDimensions{2, 2, 8, 256}},
      {"BMP of 4 bits using 3 colours", bmp(2, 2, 4, 3), ImageDimensions{2, 2, 4, 3}},
      {"BMP with a core header", core_bmp, ImageDimensions{3, 2, 4, 16}},
      {"BMP cut in its info header", cut(bmp(2, 2, 8, 0), 30), std::nullopt},
      {"other bytes", bytes_of("RIFF....WEBPVP8 "), std::nullopt},
      {"nothing", {}, std::nullopt},
  };
  for (const DimensionCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(image_dimensions(c.bytes), c.expected);
  }
}

TEST(ImageDimensions, PicturesMadeByFfmpegReadAsEightByEight) {
  const std::pair<std::string, ImageDimensions> cases[] = {
      {"flac/pictures/front.png", {8, 8, 24, 0}},
      {"flac/pictures/back.jpg", {8, 8, 24, 0}},
      {"m4a/pictures/cover.gif", {8, 8, 8, 256}},
      {"m4a/pictures/cover.bmp", {8, 8, 24, 0}},
  };
  for (const auto& [file, expected] : cases) {
    EXPECT_EQ(image_dimensions(testing::fixture_bytes(file)), expected) << file;
  }
}

TEST(FlacPictureFrom, FillsTheStructureFromTheGenericPictureAndItsBytes) {
  Picture picture;
  picture.type_code = 4;
  picture.mime = MimeType::parse("IMAGE/JPG");
  picture.description = "Back";
  picture.data = testing::fixture_bytes("flac/pictures/back.jpg");
  // An independent copy of the image bytes to compare the stored data with.
  const Bytes data = picture.data.to_vector();
  const FlacPicture stored = flac_picture_from(picture);
  EXPECT_EQ(stored.type_code, 4u);
  EXPECT_EQ(stored.mime, "image/jpeg");
  EXPECT_EQ(stored.description, "Back");
  EXPECT_EQ(stored.width, 8u);
  EXPECT_EQ(stored.height, 8u);
  EXPECT_EQ(stored.colour_depth, 24u);
  EXPECT_EQ(stored.indexed_colours, 0u);
  EXPECT_EQ(stored.data, data);

  // Unknown bytes and nothing else: zeros and empty texts.
  Picture bare;
  bare.type_code = 200;
  bare.data = {1, 2, 3};
  const FlacPicture plain = flac_picture_from(bare);
  // Unreadable dimensions do not make the conversion fail: the four numbers stay 0, and the type
  // code and data are still carried over.
  EXPECT_EQ(plain, (FlacPicture{200, "", "", 0, 0, 0, 0, {1, 2, 3}}));

  // The structure reads back as it was rendered.
  auto rendered = render_flac_picture(stored);
  ASSERT_TRUE(rendered);
  // The size is computed separately from the rendering, so the two have to agree.
  EXPECT_EQ(rendered->size(), flac_picture_size(stored));
  auto parsed = parse_flac_picture(*rendered);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, stored);
}

}  // namespace
}  // namespace tagsmith::engine
