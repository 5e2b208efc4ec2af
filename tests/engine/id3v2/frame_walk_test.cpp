// Walking the frames: where the walk ends, sizes written by non-conforming
// writers, and which damage skips one frame and which fails the tag.
#include <gtest/gtest.h>

#include "tag_reading.h"

namespace tagsmith::engine::testing {
namespace {

const Bytes kTitle = frame(4, "TIT2", latin1_text("Title"));
const Bytes kAlbum = frame(4, "TALB", latin1_text("Album"));

TEST(Id3v2FrameWalk, EndsAtPaddingOrGarbageAndSkipsFramesWithBadIds) {
  Bytes oversized = frame(4, "TPE1", latin1_text("Artist"));
  oversized[7] = 0x7F;  // a size far past the tag
  Bytes bad_id_past_end = frame(4, "tpe1", latin1_text("x"));
  bad_id_past_end[7] = 0x7F;
  const std::vector<std::string> title_only{"TrackTitle=Title"};
  const std::vector<std::string> title_and_album{"TrackTitle=Title", "AlbumTitle=Album"};
  struct Case {
    const char* name;
    Bytes body;
    std::vector<std::string> items;
    std::string strict_error;  // empty: strict mode reads the same
  };
  const Case cases[] = {
      {"padding", join({kTitle, Bytes(20, 0), kAlbum}), title_only, ""},
      // A frame with an ID no reader names is left out; its size still leads
      // to the next frame.
      {"lower-case ID", join({kTitle, frame(4, "tpe1", latin1_text("x")), kAlbum}), title_and_album,
       "ID3v2: Failed to parse a frame ID: 0x[74, 70, 65, 31]"},
      {"ID with a NUL",
       join({kTitle, frame(4, std::string("TP\0\xFF", 4), latin1_text("x")), kAlbum}),
       title_and_album, "ID3v2: Failed to parse a frame ID: 0x[54, 50, 0, ff]"},
      {"bad ID before the padding", join({kTitle, frame(4, "tpe1", latin1_text("x")), Bytes(8, 0)}),
       title_only, "ID3v2: Failed to parse a frame ID: 0x[74, 70, 65, 31]"},
      // Where the size of such a frame leads nowhere, the walk ends there.
      {"bad ID with a size past the tag", join({kTitle, bad_id_past_end, kAlbum}), title_only,
       "ID3v2: Failed to parse a frame ID: 0x[74, 70, 65, 31]"},
      {"garbage", join({kTitle, bytes_of("garbage bytes here, no frame"), kAlbum}), title_only,
       "ID3v2: Failed to parse a frame ID: 0x[67, 61, 72, 62]"},
      {"size past the tag", join({kTitle, oversized, kAlbum}), title_only,
       "Encountered an invalid item size, either too big or too small to be valid"},
      {"too few bytes left for a header", join({kTitle, bytes_of("TALB")}), title_only, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(items_of(tag(4, c.body)), c.items);
    if (c.strict_error.empty()) {
      EXPECT_EQ(items_of(tag(4, c.body), strict()), c.items);
    } else {
      EXPECT_EQ(error_text(tag(4, c.body), strict()), c.strict_error);
    }
  }
}

TEST(Id3v2FrameWalk, EmptyFramesAreLeftOut) {
  const Bytes body = join({kTitle, frame(4, "TPE1", {}), kAlbum});
  auto parsed = parse(tag(4, body));
  EXPECT_EQ(parsed->frames().size(), 2u);
  EXPECT_EQ(item_texts(parsed->to_generic()),
            (std::vector<std::string>{"TrackTitle=Title", "AlbumTitle=Album"}));
  EXPECT_EQ(error_text(tag(4, body), strict()), "ID3v2: Frame `TPE1` is empty");
}

// Writers that store ID3v2.4 frame sizes as plain numbers: the synchsafe
// reading is used unless it cannot be right.
TEST(Id3v2FrameWalk, PlainBigEndianSizesIn24AreToleratedWhereUnambiguous) {
  struct Case {
    const char* name;
    size_t title_size;
    bool plain;
  };
  const Case cases[] = {
      {"plain size with a top bit set (200)", 199, true},
      {"plain size that reads as another synchsafe one (256)", 255, true},
      {"plain size of a large frame (1000)", 999, true},
      {"correct synchsafe size (256)", 255, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string title(c.title_size, 'x');
    const Bytes body = join({frame(4, "TIT2", latin1_text(title), 0, c.plain), kAlbum});
    EXPECT_EQ(items_of(tag(4, body)),
              (std::vector<std::string>{"TrackTitle=" + title, "AlbumTitle=Album"}));
  }
}

TEST(Id3v2FrameWalk, SynchsafeSizeWinsWhenBothReadingsEndAtAFrame) {
  // A 2.4 frame of 128 bytes stores 00 00 01 00, which as a plain number is
  // 256; here a frame header also happens to start at byte 256.
  std::string title(127, 'x');
  const Bytes second = frame(4, "TPE1", latin1_text(std::string(117, 'y')));
  const Bytes body = join({frame(4, "TIT2", latin1_text(title)), second, kAlbum});
  ASSERT_EQ(Bytes(body.begin() + 266, body.begin() + 270), bytes_of("TALB"));
  EXPECT_EQ(items_of(tag(4, body)).size(), 3u);
}

// Damage inside one frame skips that frame (kept, marked damaged, raw bytes
// intact); strict mode fails instead.
TEST(Id3v2FrameDamage, DamageInsideAFrameSkipsOnlyThatFrame) {
  struct Case {
    const char* name;
    uint8_t major;
    Bytes damaged;
    std::string error;
  };
  const Case cases[] = {
      {"unknown encoding byte", 4, frame(4, "TPE1", text_body(7, bytes_of("x"))),
       "Text decoding: Found an invalid text encoding"},
      {"comment shorter than its language", 4, frame(4, "COMM", {0, 'e', 'n'}),
       "ID3v2: Frame isn't long enough to extract the necessary information"},
      {"picture without its type byte", 4, frame(4, "APIC", join({{0}, bytes_of("image/png")})),
       "ID3v2: Frame isn't long enough to extract the necessary information"},
      {"data length indicator cut short", 4, frame(4, "TPE1", {0, 0}, 0x0001),
       "ID3v2: Frame isn't long enough to extract the necessary information"},
      {"2.3 compressed frame without its size", 3, frame(3, "TPE1", {0, 0}, 0x0080),
       "ID3v2: Frame isn't long enough to extract the necessary information"},
      {"2.4 compressed frame without data length indicator", 4,
       frame(4, "TPE1", zlib_compress(latin1_text("x")), 0x0008),
       "ID3v2: Encountered an encrypted frame without a data length indicator"},
      {"broken zlib stream", 4,
       frame(4, "TPE1", join({synchsafe(2), {0x78, 0x9C, 0xFF, 0xFF}}), 0x0009),
       "ID3v2: Failed to decompress frame: deflate decompression error"},
      {"2.2 text in UTF-8", 2, frame(2, "TP1", text_body(3, bytes_of("x"))),
       "ID3v2: ID3v2.2 only supports Latin-1 and UTF-16 encodings"},
      {"2.2 picture of format GIF", 2, frame(2, "PIC", join({{0}, bytes_of("GIF"), {3, 0, 1, 2}})),
       "ID3v2: Picture: Found unexpected format \"GIF\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint8_t v = c.major;
    const Bytes body = join({frame(v, v == 2 ? "TT2" : "TIT2", latin1_text("Title")), c.damaged,
                             frame(v, v == 2 ? "TAL" : "TALB", latin1_text("Album"))});
    auto parsed = parse(tag(v, body));
    EXPECT_EQ(item_texts(parsed->to_generic()),
              (std::vector<std::string>{"TrackTitle=Title", "AlbumTitle=Album"}));
    ASSERT_EQ(parsed->frames().size(), 3u);
    const id3v2::Frame& frame = parsed->frames()[1];
    EXPECT_EQ(frame.state, id3v2::FrameState::Damaged);
    const size_t header_size = v == 2 ? 6 : 10;
    EXPECT_EQ(Bytes(frame.raw.span().begin(), frame.raw.span().end()),
              Bytes(c.damaged.begin() + header_size, c.damaged.end()));
    EXPECT_EQ(error_text(tag(v, body), strict()), c.error);
  }
}

}  // namespace
}  // namespace tagsmith::engine::testing
