// The tag as a whole: versions, header flags, extended headers, footer, and
// how much of a stream reading touches.
#include <gtest/gtest.h>

#include <cerrno>

#include "engine/io/memory_stream.h"
#include "support/counting_stream.h"
#include "tag_reading.h"

namespace tagsmith::engine::testing {
namespace {

// Checks a tag from its ten header bytes to its end: which versions are accepted, where the frames
// begin and stop, and which faults reject the whole tag. Cases assemble bytes from a major
// version, a body, header flags and padding, some altered by hand afterwards, and compare the
// items or the error text. The stream tests call read_id3v2_tag directly, with a counting wrapper
// where the number and extent of reads matter.
TEST(Id3v2Versions, EachVersionsFrameLayoutReads) {
  // 200 bytes of title: a size past 127, where synchsafe and plain sizes differ.
  const std::string title(200, 'a');
  struct Case {
    uint8_t major;
    const char* id;
  };
  for (const Case& c : {Case{2, "TT2"}, Case{3, "TIT2"}, Case{4, "TIT2"}}) {
    SCOPED_TRACE(int(c.major));
    // The album frame proves that the title's size was read right, as a wrong size would misplace
    // it. With the encoding byte that size is 201, which 2.4 stores as 01 49; read as a plain
    // number this would be 329.
    const Bytes bytes =
        tag(c.major, join({frame(c.major, c.id, latin1_text(title)),
                           frame(c.major, c.major == 2 ? "TAL" : "TALB", latin1_text("Album"))}));
    auto parsed = parse(bytes);
    EXPECT_EQ(parsed->header().major, c.major);
    EXPECT_EQ(item_texts(parsed->to_generic()),
              (std::vector<std::string>{"TrackTitle=" + title, "AlbumTitle=Album"}));
    ASSERT_EQ(parsed->frames().size(), 2u);
    EXPECT_EQ(parsed->frames()[0].stored_id, c.id);
    EXPECT_EQ(parsed->frames()[0].raw.size(), title.size() + 1);
  }
}

TEST(Id3v2Versions, UnusableHeadersFailTheTag) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::string error;
  };
  const Bytes title = frame(3, "TIT2", latin1_text("T"));
  Bytes v5 = tag(3, title);
  v5[3] = 5;
  v5[4] = 1;
  Bytes v1 = tag(3, title);
  v1[3] = 1;
  // The header still announces the full size, so one byte less makes the tag too long for its
  // data. The ten bytes cut off further down are the footer that flag 0x10 promises.
  Bytes larger_than_data = tag(3, title);
  larger_than_data.resize(larger_than_data.size() - 1);
  Bytes footer_missing = tag(4, frame(4, "TIT2", latin1_text("T")), 0x10);
  footer_missing.resize(footer_missing.size() - 10);
  // Flag 0x40 means compression in a 2.2 header but an extended header in 2.3 and 2.4, so the same
  // bit rejects a 2.2 tag alone.
  const Case cases[] = {
      {"unknown major version", v5,
       "ID3v2: Found an invalid version (v5.1), expected any major revision in: (2, 3, 4)"},
      {"major version 1", v1,
       "ID3v2: Found an invalid version (v1.0), expected any major revision in: (2, 3, 4)"},
      {"compressed 2.2 tag", tag(2, frame(2, "TT2", latin1_text("T")), 0x40),
       "ID3v2: Encountered a compressed ID3v2.2 tag"},
      {"tag larger than the data", larger_than_data,
       "Encountered an invalid item size, either too big or too small to be valid"},
      {"footer flag without the footer", footer_missing,
       "Encountered an invalid item size, either too big or too small to be valid"},
      {"no header", bytes_of("ID4\x03\x00\x00\x00\x00\x00\x00"),
       "Reading: Expected a tag, found invalid data"},
      {"size byte with its top bit set", join({bytes_of("ID3"), {3, 0, 0, 0, 0, 0x80, 0}}),
       "Reading: Expected a tag, found invalid data"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_text(c.bytes), c.error) << c.name;
    EXPECT_EQ(error_text(c.bytes, strict()), c.error) << c.name;
  }
}

TEST(Id3v2ExtendedHeader, ValidLayoutsAreSkippedAndKept) {
  const Bytes v23_frames = frame(3, "TIT2", latin1_text("T"));
  const Bytes v24_frames = frame(4, "TIT2", latin1_text("T"));
  struct Case {
    const char* name;
    uint8_t major;
    Bytes extended;
    Bytes frames;
  };
  // A 2.3 size is plain and leaves out its own four bytes: 6 covers two flag bytes and the padding
  // size, and a CRC makes it 10. A 2.4 size is synchsafe and counts itself: 12 is 4 for the size,
  // 2 for the flags and 6 for the CRC.
  const Case cases[] = {
      {"2.3 without CRC", 3, join({be32(6), {0, 0}, be32(0)}), v23_frames},
      {"2.3 with CRC", 3, join({be32(10), {0x80, 0}, be32(0), be32(0x12345678)}), v23_frames},
      {"2.4 minimal", 4, join({synchsafe(6), {1, 0}}), v24_frames},
      {"2.4 with CRC", 4, join({synchsafe(12), {1, 0x20}, {5, 1, 2, 3, 4, 5}}), v24_frames},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse(tag(c.major, join({c.extended, c.frames}), 0x40));
    EXPECT_EQ(item_texts(parsed->to_generic()), std::vector<std::string>{"TrackTitle=T"});
    const auto stored = parsed->extended_header().span();
    EXPECT_EQ(Bytes(stored.begin(), stored.end()), c.extended);
  }
}

TEST(Id3v2ExtendedHeader, InvalidSizeFailsTheTag) {
  const Bytes frames = frame(4, "TIT2", latin1_text("T"));
  struct Case {
    const char* name;
    uint8_t major;
    Bytes body;
  };
  // The seven bytes of "size 7" are all present, so the value itself is refused. Size 14 is the
  // CRC layout's 10 with the size field wrongly counted in.
  const Case cases[] = {
      {"2.3 size 7", 3, join({be32(7), {0, 0}, be32(0), {0}, frames})},
      {"2.3 size counting itself wrongly", 3, join({be32(14), Bytes(10, 0), frames})},
      {"2.4 size below 6", 4, join({synchsafe(5), {1, 0}, frames})},
      {"2.4 size past the tag", 4, join({synchsafe(1000), {1, 0}, frames})},
      {"2.4 size not synchsafe", 4, join({{0, 0, 0, 0x86}, {1, 0}, frames})},
      {"no room for the size", 4, {0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_text(tag(c.major, c.body, 0x40)),
              "ID3v2: Found an extended header with an invalid size")
        << c.name;
  }
}

TEST(Id3v2Stream, ReadingLeavesTheStreamRightAfterTheTag) {
  const Bytes audio = {0xFF, 0xFB, 0x90, 0x00};
  struct Case {
    const char* name;
    Bytes tag_bytes;
  };
  const Bytes v24 = frame(4, "TIT2", latin1_text("T"));
  // The size in the header leaves out a footer, so the reader has to add ten bytes for it before
  // its second read. Padding is part of that size, and an unsynchronised tag is measured in stored
  // bytes.
  const Case cases[] = {
      {"2.4 with footer", tag(4, v24, 0x10)},
      {"2.4 with padding", tag(4, v24, 0, 100)},
      {"2.3 unsynchronised", tag(3, unsynchronise(frame(3, "TIT2", latin1_text("\xFF"))), 0x80)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream inner(join({c.tag_bytes, audio}));
    CountingStream stream(inner);
    auto read = read_id3v2_tag(stream, {});
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(stream.position(), c.tag_bytes.size());
    // The header, then the rest of the tag in one read; nothing of the audio.
    EXPECT_EQ(stream.bytes_read(), c.tag_bytes.size());
    EXPECT_EQ(stream.reads(), 2u);
    EXPECT_EQ(item_texts((*read)->to_generic()).size(), 1u);
  }
}

TEST(Id3v2Stream, FailuresOfTheStreamAndShortDataAreErrors) {
  const Bytes bytes = tag(4, frame(4, "TIT2", latin1_text("T")));
  // Read 1 fetches the header and read 2 the rest, so a failure at either step must surface as an
  // Io error.
  for (uint64_t failing_read : {1, 2}) {
    MemoryStream inner(bytes);
    CountingStream stream(inner);
    stream.fail_read_number(failing_read);
    auto read = read_id3v2_tag(stream, {});
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind(), ErrorKind::Io);
  }
  // Six bytes cannot fill the ten-byte header, which is reported as a short read and not as the
  // invalid item size that a cut-off body gives.
  MemoryStream header_only(Bytes(bytes.begin(), bytes.begin() + 6));
  auto read = read_id3v2_tag(header_only, {});
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().text(), "failed to fill whole buffer");
}

TEST(Id3v2Stream, BytesAfterAnInMemoryTagAreIgnored) {
  // The trailing bytes start like a frame ID, so reading past the size in the header would show up
  // here.
  const Bytes bytes = join({tag(3, frame(3, "TIT2", latin1_text("T"))), bytes_of("TALB junk")});
  EXPECT_EQ(items_of(bytes), std::vector<std::string>{"TrackTitle=T"});
}

}  // namespace
}  // namespace tagsmith::engine::testing
