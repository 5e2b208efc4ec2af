// What the flags do to a frame's body: unsynchronisation (tag- and
// frame-level), data length indicator, compression, encryption, grouping.
#include <gtest/gtest.h>

#include "tag_reading.h"

namespace tagsmith::engine::testing {
namespace {

// Latin-1 text full of 0xFF bytes, which unsynchronisation stuffs.
const std::string kStuffed("a\xFF\xE0z\xFF\xFF\x00q", 8);
// The same text as it reads in UTF-8: each 0xFF becomes C3 BF and 0xE0 becomes C3 A0. The q after
// the NUL is missing because it reads as a second value.
const std::string kStuffedUtf8 = "a\xC3\xBF\xC3\xA0z\xC3\xBF\xC3\xBF";  // up to the NUL

// Copies the content, which is the body after the layers named by the flags have been undone, so
// that it can be compared with the bytes a test started from.
Bytes content_of(const id3v2::Frame& frame) {
  return Bytes(frame.content.span().begin(), frame.content.span().end());
}

TEST(Id3v2Unsynchronisation, TagAndFrameLevelAreUndone) {
  const Bytes text = latin1_text(kStuffed);
  struct Case {
    const char* name;
    Bytes tag_bytes;
  };
  // In the tag flags 0x80 marks unsynchronisation and 0x40 an extended header, hence 0xC0. The
  // extended header of 2.3 gives its size as 6, which leaves out the four size bytes themselves,
  // and it is stuffed together with the frames. In the 2.4 frame flags 0x0002 marks
  // unsynchronisation and 0x0001 the data length, which counts the bytes before stuffing.
  const Case cases[] = {
      // Up to 2.3 the whole body is unsynchronised, frame sizes count the
      // bytes before stuffing.
      {"2.2 tag", tag(2, unsynchronise(frame(2, "TT2", text)), 0x80)},
      {"2.3 tag", tag(3, unsynchronise(frame(3, "TIT2", text)), 0x80)},
      {"2.3 tag with extended header",
       tag(3, unsynchronise(join({be32(6), {0, 0}, {0, 0, 0, 0xFF}, frame(3, "TIT2", text)})),
           0xC0)},
      // In 2.4 each frame is, and its size counts the stuffed bytes.
      {"2.4 frame flag", tag(4, frame(4, "TIT2", unsynchronise(text), 0x0002))},
      {"2.4 tag flag", tag(4, frame(4, "TIT2", unsynchronise(text)), 0x80)},
      {"2.4 frame flag and data length indicator",
       tag(4, frame(4, "TIT2", join({synchsafe(uint32_t(text.size())), unsynchronise(text)}),
                    0x0003))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse(c.tag_bytes);
    EXPECT_EQ(item_texts(parsed->to_generic()),
              (std::vector<std::string>{"TrackTitle=" + kStuffedUtf8, "TrackTitle=q"}));
    // Exactly one frame shows that the size was counted the right way for the version; a wrong
    // count would cut the text or run past its end.
    ASSERT_EQ(parsed->frames().size(), 1u);
    EXPECT_EQ(content_of(parsed->frames()[0]), text);
  }
}

TEST(Id3v2Unsynchronisation, FrameKeepsItsStoredBodyNextToTheContent) {
  const Bytes text = latin1_text(kStuffed);
  auto parsed = parse(tag(4, frame(4, "TIT2", unsynchronise(text), 0x0002)));
  const id3v2::Frame& frame = parsed->frames()[0];
  // The raw body is still stuffed as it stood in the tag; only the content has the extra bytes
  // taken out.
  EXPECT_EQ(Bytes(frame.raw.span().begin(), frame.raw.span().end()), unsynchronise(text));
  EXPECT_TRUE(frame.flags.unsynchronised);
  EXPECT_EQ(frame.flags.stored, 0x0002);
}

TEST(Id3v2Compression, CompressedFramesAreInflated) {
  const Bytes text = latin1_text("compressed title");
  const Bytes packed = zlib_compress(text);
  // Counts the encoding byte as well, since the whole frame body is compressed, not just the text.
  const auto size = uint32_t(text.size());
  struct Case {
    const char* name;
    uint8_t major;
    Bytes frame_bytes;
  };
  // The size in front of the stream is four plain bytes in 2.3 and synchsafe in 2.4. In 2.4 0x0008
  // marks compression and 0x0001 the data length, so 0x0009 is both, 0x000B adds unsynchronisation
  // and 0x0049 adds a group byte, which comes before the size. Stuffing is done after compressing,
  // so it must be undone before inflating.
  const Case cases[] = {
      {"2.3 with decompressed size", 3, frame(3, "TIT2", join({be32(size), packed}), 0x0080)},
      {"2.4 with data length indicator", 4,
       frame(4, "TIT2", join({synchsafe(size), packed}), 0x0009)},
      {"2.4 compressed, then unsynchronised", 4,
       frame(4, "TIT2", join({synchsafe(size), unsynchronise(packed)}), 0x000B)},
      {"2.4 grouped and compressed", 4,
       frame(4, "TIT2", join({{0x42}, synchsafe(size), packed}), 0x0049)},
      // Declared sizes only guide the first step of inflating.
      {"2.3 declaring 4 GiB", 3, frame(3, "TIT2", join({be32(0xFFFFFFFF), packed}), 0x0080)},
      {"2.4 declaring too little", 4, frame(4, "TIT2", join({synchsafe(1), packed}), 0x0009)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse(tag(c.major, c.frame_bytes));
    EXPECT_EQ(item_texts(parsed->to_generic()),
              std::vector<std::string>{"TrackTitle=compressed title"});
    ASSERT_EQ(parsed->frames().size(), 1u);
    // Comparing the whole content also covers the declared sizes that are wrong: neither 4 GiB nor
    // 1 may pad or shorten the result.
    EXPECT_EQ(content_of(parsed->frames()[0]), text);
    EXPECT_TRUE(parsed->frames()[0].flags.compressed);
  }
}

TEST(Id3v2Compression, BrokenStreamsSkipTheFrame) {
  const Bytes text = latin1_text("compressed title");
  const Bytes packed = zlib_compress(text);
  struct Case {
    const char* name;
    Bytes packed;
    std::string error;
  };
  // A zlib stream ends with a four-byte checksum, so cutting six bytes also takes the last two
  // bytes of the compressed data.
  const Case cases[] = {
      {"cut short", Bytes(packed.begin(), packed.end() - 6),
       "ID3v2: Failed to decompress frame: deflate decompression error"},
      {"not zlib at all", bytes_of("plain text"),
       "ID3v2: Failed to decompress frame: deflate decompression error"},
      {"preset dictionary", zlib_compress_with_dictionary(text, bytes_of("dictionary")),
       "ID3v2: Failed to decompress frame: deflate decompression error: requires a dictionary"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The intact album frame after the broken one shows that the walk goes on at the next frame.
    const Bytes bytes =
        tag(4, join({frame(4, "TIT2", join({synchsafe(uint32_t(text.size())), c.packed}), 0x0009),
                     frame(4, "TALB", latin1_text("Album"))}));
    auto parsed = parse(bytes);
    EXPECT_EQ(item_texts(parsed->to_generic()), std::vector<std::string>{"AlbumTitle=Album"});
    // The broken frame stays in the list, marked as damaged, although it gives no item.
    EXPECT_EQ(parsed->frames()[0].state, id3v2::FrameState::Damaged);
    // Strict mode fails on the same bytes that the default mode reads around.
    EXPECT_EQ(error_text(bytes, strict()), c.error);
  }
}

TEST(Id3v2Compression, InflatingStopsAtTheLimitOfATag) {
  // 65 MiB of zeros pack into some 64 KiB: past what one tag may inflate.
  const Bytes zeros(size_t{65} << 20, 0);
  const Bytes packed = zlib_compress(zeros);
  // The declared size is the true one, so the frame is refused for the amount it inflates to, not
  // for a mismatch. The plain title after it must still be read.
  const Bytes bytes =
      tag(3, join({frame(3, "PRIV", join({be32(uint32_t(zeros.size())), packed}), 0x0080),
                   frame(3, "TIT2", latin1_text("Title"))}));
  auto parsed = parse(bytes);
  EXPECT_EQ(parsed->frames()[0].state, id3v2::FrameState::Damaged);
  EXPECT_EQ(item_texts(parsed->to_generic()), std::vector<std::string>{"TrackTitle=Title"});
  EXPECT_EQ(error_text(bytes, strict()),
            "Attempted to read/write an abnormally large amount of data");
}

TEST(Id3v2Encryption, EncryptedFramesStayOpaque) {
  // Contains FF 00, a pair that unsynchronisation changes, so the last case fails if the stuffing
  // is not undone.
  const Bytes secret = {0x13, 0x37, 0xFF, 0x00, 0x42};
  struct Case {
    const char* name;
    uint8_t major;
    Bytes frame_bytes;
    Bytes content;
  };
  // In 2.3 the decompressed size comes before the method byte 0x81, in 2.4 the data length comes
  // after it. Both are taken off, and the content is what follows. The declared 100 does not match
  // the five secret bytes and is not held against the frame, because nothing is decrypted or
  // inflated.
  const Case cases[] = {
      {"2.3", 3, frame(3, "TIT2", join({{0x81}, secret}), 0x0040), secret},
      {"2.3 compressed too", 3, frame(3, "TIT2", join({be32(100), {0x81}, secret}), 0x00C0),
       secret},
      {"2.4 with data length indicator", 4,
       frame(4, "TIT2", join({{0x81}, synchsafe(100), secret}), 0x0005), secret},
      // Whether a data length comes with an encrypted frame is the method's
      // matter in 2.4.
      {"2.4 without data length indicator", 4, frame(4, "TIT2", join({{0x81}, secret}), 0x0004),
       secret},
      {"2.4 unsynchronised", 4,
       frame(4, "TIT2", join({{0x81}, synchsafe(100), unsynchronise(secret)}), 0x0007), secret},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse(tag(c.major, c.frame_bytes));
    EXPECT_TRUE(item_texts(parsed->to_generic()).empty());
    ASSERT_EQ(parsed->frames().size(), 1u);
    const id3v2::Frame& frame = parsed->frames()[0];
    // Encrypted is a state of its own, apart from Damaged: the frame is well formed but cannot be
    // read.
    EXPECT_EQ(frame.state, id3v2::FrameState::Encrypted);
    EXPECT_EQ(frame.flags.encryption_method, 0x81);
    EXPECT_EQ(content_of(frame), c.content);
    // No fields are decoded, so encrypted bytes are never taken for text.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(frame.fields));
  }
}

TEST(Id3v2FrameFlags, StatusFlagsAndGroupAreReadPerVersion) {
  struct Case {
    const char* name;
    uint8_t major;
    Bytes frame_bytes;
  };
  const Bytes text = latin1_text("T");
  // The same flags sit on different bits: 0xE020 is 0x8000, 0x4000 and 0x2000 with group bit
  // 0x0020 in 2.3, while 0x7040 is 0x4000, 0x2000 and 0x1000 with group bit 0x0040 in 2.4. Reading
  // one version with the other's masks would go wrong, since 0x0040 means encryption in 2.3. The
  // group byte 7 comes before the text and must not be read as its encoding.
  const Case cases[] = {
      {"2.3", 3, frame(3, "TIT2", join({{7}, text}), 0xE020)},
      {"2.4", 4, frame(4, "TIT2", join({{7}, text}), 0x7040)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse(tag(c.major, c.frame_bytes));
    EXPECT_EQ(item_texts(parsed->to_generic()), std::vector<std::string>{"TrackTitle=T"});
    const id3v2::FrameFlags& flags = parsed->frames()[0].flags;
    EXPECT_TRUE(flags.tag_alter_preservation);
    EXPECT_TRUE(flags.file_alter_preservation);
    EXPECT_TRUE(flags.read_only);
    EXPECT_EQ(flags.group_id, 7);
    EXPECT_FALSE(flags.compressed);
    EXPECT_FALSE(flags.data_length);
  }
}

}  // namespace
}  // namespace tagsmith::engine::testing
