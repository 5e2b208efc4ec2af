// The comment packet a save writes for each codec: the magic, the structure
// and what each codec keeps of the bytes after it, and what it lets go as
// padding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ogg/ogg_comment_packet.h"
#include "vorbis/comment_builder.h"

namespace tagsmith::engine {
namespace {

using namespace testing;

struct TailCase {
  std::string what;
  const OggCodec& codec;
  Bytes trailing;
  Bytes kept;  // what follows the structure in the content
  Bytes padding;
};

TEST(OggCommentPacket, EachCodecKeepsWhatItDefinesAfterTheStructureAndPadsTheRest) {
  const TailCase cases[] = {
      {"Vorbis framing bit", ogg_vorbis_codec(), {0x01}, {0x01}, {}},
      {"Vorbis framing bit, then padding", ogg_vorbis_codec(), {0x01, 0, 0, 9}, {0x01}, {0, 0, 9}},
      {"Vorbis without framing bit gets one", ogg_vorbis_codec(), {}, {0x01}, {}},
      {"Vorbis with the framing bit clear gets it set", ogg_vorbis_codec(), {0x00, 5}, {0x01}, {5}},
      {"Opus binary data to keep", opus_codec(), {0x01, 0xAA, 0}, {0x01, 0xAA, 0}, {}},
      {"Opus padding", opus_codec(), {0x00, 0xAA}, {}, {0x00, 0xAA}},
      {"Opus with nothing after", opus_codec(), {}, {}, {}},
      {"Speex defines nothing after", speex_codec(), {0x01, 2}, {}, {0x01, 2}},
  };
  for (const TailCase& c : cases) {
    SCOPED_TRACE(c.what);
    VorbisComments tag("vendor", {{"TITLE", "x", std::nullopt}});
    tag.set_trailing_bytes(c.trailing);
    auto packet = render_comment_packet(c.codec, tag, "unused");
    ASSERT_TRUE(packet) << packet.error().text();
    Bytes expected = bytes_of(c.codec.comment_magic);
    append(expected, comment_bytes("vendor", {"TITLE=x"}));
    append(expected, c.kept);
    EXPECT_EQ(packet->content, expected);
    EXPECT_EQ(packet->padding, c.padding);
  }
}

TEST(OggCommentPacket, ANewTagWritesTheStoredVendorAndItsPicturesAsFields) {
  VorbisComments cleared;
  Picture cover;
  cover.type_code = 3;
  cover.data = {1, 2, 3};
  cleared.add_picture(cover, PicturePlace::First);
  auto packet = render_comment_packet(ogg_vorbis_codec(), cleared, "libVorbis I 20200704");
  ASSERT_TRUE(packet);
  Bytes expected = bytes_of(std::string_view("\x03vorbis", 7));
  PictureParts parts{3, "", "", 0, 0, 0, 0, {1, 2, 3}};  // no MIME type, bytes of no image
  append(expected, comment_bytes("libVorbis I 20200704", {picture_field(parts)}));
  expected.push_back(0x01);
  EXPECT_EQ(packet->content, expected);
  EXPECT_TRUE(packet->padding.empty());
}

}  // namespace
}  // namespace tagsmith::engine
