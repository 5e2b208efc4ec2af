// Reading Musepack SV7 and SV8 files: valid and damaged headers, and the tags
// around the stream.
#include <gtest/gtest.h>

#include "ape/read_result_checks.h"
#include "engine/io/memory_stream.h"
#include "engine/musepack/musepack_file.h"
#include "engine/musepack/musepack_sv7.h"
#include "engine/musepack/musepack_sv8.h"
#include "musepack/musepack_bytes.h"

namespace tagsmith::engine {
namespace {

using testing::ape_item;
using testing::ape_tag;
using testing::Bytes;
using testing::sv8_packet;
using testing::sv8_stream;
using testing::sv8_stream_header;

// Goes through the whole file reader: the signature, the stream headers and the tags around them.
// Tests that call this cover the choice between SV7 and SV8 as well as the parsing itself.
Result<ReadResult> read_bytes(const Bytes& bytes, ReadOptions options = {}) {
  MemoryStream stream(bytes);
  return read_musepack_file(stream, options);
}

// Calls the SV8 parser directly, with the stream running from offset 0 to the last byte. Nothing
// is set aside for tags, so callers pass bare streams that begin with "MPCK".
Result<Sv8Stream> sv8_of(const Bytes& bytes, ParsingMode mode = ParsingMode::BestAttempt) {
  MemoryStream stream(bytes);
  return read_sv8_stream(stream, 0, bytes.size(), mode);
}

// The title is compared in TagsInFileOrder, so the two strings must change together.
const Bytes kApeTag = ape_tag({.items = {ape_item("Title", "From APE")}});

// The header packets of a real encoder's output, up to its first audio packet.
const Bytes kEncoderHeaders = {'M',  'P',  'C',  'K',  'S',  'H',  0x0d, 0x86, 0x0a, 0x58, 0x68,
                               0x08, 0xc4, 0x74, 0x00, 0x1b, 0x1b, 'R',  'G',  0x0c, 0x01, 0x00,
                               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 'E',  'I',  0x07, 0xa0,
                               0x01, 0x1e, 0x01, 'S',  'O',  0x08, 0x96, 0x60, 0x00, 0x00, 0x00};

// The headers here are literal bytes, not the output of sv8_stream_header, so a misreading of the
// layout shared by the builder and the parser would still show up.
TEST(MusepackSv8, EncoderHeaders) {
  Bytes bytes = kEncoderHeaders;
  testing::append(bytes, testing::sv8_audio_packet());
  auto parsed = sv8_of(bytes);
  ASSERT_TRUE(parsed) << parsed.error().text();
  // The offset counts from the start of the stream, "MPCK" included, and points at the key of the
  // first audio packet, not at its payload.
  EXPECT_EQ(parsed->audio_start, kEncoderHeaders.size());
  const Sv8StreamHeader& header = parsed->header;
  EXPECT_EQ(header.stream_version, 8);
  EXPECT_EQ(header.sample_count, 8820u);
  EXPECT_EQ(header.beginning_silence, 0u);
  EXPECT_EQ(header.sample_rate, 44100u);
  EXPECT_EQ(header.max_used_bands, 28);
  EXPECT_EQ(header.channels, 2);
  EXPECT_TRUE(header.mid_side);
  EXPECT_EQ(header.block_frames_log4, 3);
}

TEST(MusepackSv8, ValidPacketSequences) {
  const Bytes header = sv8_stream_header({});
  struct Case {
    const char* name;
    std::vector<Bytes> packets;
    uint32_t sample_rate;
    uint8_t channels;
  };
  // Sizes count the key and the size field too. The "RG" packet with a four-byte size field stores
  // 2 + 4 + 9 = 15 as 0x80 0x80 0x80 0x0F, leading zero groups that must be accepted. The "ZZ"
  // packet stores 2 + 2 + 300 = 304, which needs two size bytes.
  const Case cases[] = {
      {"header then audio", {header, testing::sv8_audio_packet()}, 44100, 2},
      {"header then stream end", {header, testing::sv8_end_packet()}, 44100, 2},
      {"unknown packets are stepped over",
       {sv8_packet("RG", Bytes(9, 0)), header, sv8_packet("ZZ", Bytes(300, 1)),
        testing::sv8_audio_packet()},
       44100,
       2},
      {"size fields wider than needed",
       {sv8_packet("RG", Bytes(9, 0), 4), header, testing::sv8_audio_packet()},
       44100,
       2},
      {"48 kHz mono",
       {sv8_stream_header({.sample_rate_index = 1, .channels = 1}), testing::sv8_audio_packet()},
       48000,
       1},
      {"32 kHz",
       {sv8_stream_header({.sample_rate_index = 3}), testing::sv8_end_packet()},
       32000,
       2},
      {"a second stream header is not read",
       {header, sv8_stream_header({.stream_version = 9}), testing::sv8_audio_packet()},
       44100,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = sv8_of(sv8_stream(c.packets));
    // ASSERT leaves the test at the first failing case, because the lines below dereference the
    // result. Later cases then do not run.
    ASSERT_TRUE(parsed) << parsed.error().text();
    EXPECT_EQ(parsed->header.sample_rate, c.sample_rate);
    EXPECT_EQ(parsed->header.channels, c.channels);
  }
}

TEST(MusepackSv8, DamagedStreamsFail) {
  using testing::sv8_audio_packet;
  const Bytes header = sv8_stream_header({});
  // Ten size bytes with the high bit set and no closing byte: the field never says where it ends,
  // so the parser has to give up on its length.
  Bytes endless_size = testing::bytes_of("SH");
  endless_size.insert(endless_size.end(), 10, 0x80);
  // Each "XX" packet is well formed, 2 + 1 + 0 = 3 bytes. With a valid header put in front and
  // audio at the end, only the number of packets is left to object to.
  std::vector<Bytes> many_packets(1100, sv8_packet("XX", {}));
  many_packets.insert(many_packets.begin(), header);
  many_packets.push_back(sv8_audio_packet());
  // The size 6 is truthful: two key bytes, one size byte and three of payload. The packet is
  // whole, but its payload cannot even hold the four-byte CRC that opens a stream header.
  Bytes short_payload = testing::bytes_of("SH");
  short_payload.push_back(6);
  testing::append(short_payload, Bytes{0, 0, 0});
  struct Case {
    const char* name;
    std::vector<Bytes> packets;
  };
  // Except where crc is given, sv8_stream_header computes the checksum over the altered fields, so
  // those cases must be rejected for the field itself. Size 2 is less than the three bytes of key
  // and size field. 0x8F 0x7F reads as 15 * 128 + 127 = 2047, far more than the bytes that follow.
  const Case cases[] = {
      {"no packets", {}},
      {"audio before the stream header", {sv8_audio_packet(), header}},
      {"stream end before the stream header", {testing::sv8_end_packet()}},
      {"no audio after the header", {header}},
      {"stream header CRC mismatch", {sv8_stream_header({.crc = 0x12345678}), sv8_audio_packet()}},
      {"stream version 7", {sv8_stream_header({.stream_version = 7}), sv8_audio_packet()}},
      {"reserved sample rate index",
       {sv8_stream_header({.sample_rate_index = 4}), sv8_audio_packet()}},
      {"three channels", {sv8_stream_header({.channels = 3}), sv8_audio_packet()}},
      {"stream header cut short", {short_payload, sv8_audio_packet()}},
      {"oversized stream header", {sv8_stream_header({.extra_bytes = 5000}), sv8_audio_packet()}},
      {"key with a lower-case letter", {sv8_packet("Sh", Bytes(9, 0)), header, sv8_audio_packet()}},
      {"size smaller than the packet header", {Bytes{'R', 'G', 2}, header, sv8_audio_packet()}},
      {"size past the end of the data", {header, Bytes{'R', 'G', 0x8F, 0x7F}, sv8_audio_packet()}},
      {"size field of ten bytes", {endless_size}},
      {"a thousand packets before the audio", many_packets},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = sv8_stream(c.packets);
    // Only failure is checked, not which error. A case that starts failing for another reason
    // would still pass here.
    EXPECT_FALSE(sv8_of(bytes));
    EXPECT_FALSE(read_bytes(bytes));
  }
}

TEST(MusepackSv8, RelaxedParsingAcceptsABadStreamHeaderCrc) {
  // The same bytes go through both modes, so the mode alone decides the outcome. The BestAttempt
  // default rejects this checksum too, as DamagedStreamsFail shows.
  const Bytes bytes =
      sv8_stream({sv8_stream_header({.crc = 0x12345678}), testing::sv8_audio_packet()});
  EXPECT_FALSE(sv8_of(bytes, ParsingMode::Strict));
  EXPECT_TRUE(sv8_of(bytes, ParsingMode::Relaxed));
}

TEST(MusepackSv7, Headers) {
  struct Case {
    const char* name;
    testing::Sv7Layout layout;
    uint32_t sample_rate;
  };
  // The low four bits of the version byte hold the 7 and the high four bits the minor version, so
  // 0x07 and 0x17 are both SV7.
  const Case cases[] = {
      {"7.0 at 44.1 kHz", {}, 44100},
      {"7.1 at 48 kHz", {.stream_version = 0x17, .sample_rate_index = 1}, 48000},
      {"37.8 kHz", {.sample_rate_index = 2}, 37800},
      {"32 kHz", {.sample_rate_index = 3}, 32000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = testing::sv7_stream(c.layout);
    MemoryStream stream(bytes);
    auto header = read_sv7_header(stream, 0, bytes.size());
    ASSERT_TRUE(header) << header.error().text();
    EXPECT_EQ(header->sample_rate, c.sample_rate);
    EXPECT_EQ(header->frame_count, c.layout.frame_count);
  }
}

TEST(MusepackSv7, DamagedHeadersFail) {
  const Bytes whole = testing::sv7_stream({});
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // The layout has 28 header bytes and then 64 of audio by default. 65 frames are therefore one
  // more than the audio bytes, and a cut at 20 bytes drops the last 8 of the header. 0x16 has a
  // valid minor version but 6 in its low bits.
  const Case cases[] = {
      {"stream version 8", testing::sv7_stream({.stream_version = 0x08})},
      {"stream version 6", testing::sv7_stream({.stream_version = 0x16})},
      {"no frames", testing::sv7_stream({.frame_count = 0})},
      {"more frames than bytes", testing::sv7_stream({.frame_count = 65})},
      {"band beyond the last", testing::sv7_stream({.max_band = 40})},
      {"header cut short", Bytes(whole.begin(), whole.begin() + 20)},
      {"only the signature", testing::bytes_of("MP+")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(read_bytes(c.bytes));
  }
}

// A header is checked against the audio alone: were the trailing tags'
// bytes counted, the file would read now and fail once a save shrinks them.
TEST(MusepackFile, FrameCountIsCheckedWithoutTheTrailingTags) {
  // One frame more than the 64 audio bytes: counting just one byte of the tag behind them would
  // make the header look valid.
  const Bytes stream = testing::sv7_stream({.frame_count = 65});
  EXPECT_FALSE(read_bytes(testing::file_of({}, stream, kApeTag)));
  // The same tag behind a stream of 4 frames reads, so the failure above comes from the frame
  // count and not from the tag.
  EXPECT_TRUE(read_bytes(testing::file_of({}, testing::sv7_stream({}), kApeTag)));
  // An SV8 audio packet whose size field would be the tag's first bytes.
  Bytes cut_packet = sv8_stream({sv8_stream_header({})});
  testing::append(cut_packet, testing::bytes_of("AP"));
  EXPECT_FALSE(read_bytes(testing::file_of({}, cut_packet, kApeTag)));
}

TEST(MusepackFile, UnknownSignatureFails) {
  // "MP" is too short for either signature, "MPC" stops one byte before "MPCK", and the last two
  // differ from "MPCK" and "MP+" in a single character. Empty input must give an error as well.
  for (const char* text : {"", "MP", "MPC", "MPCX and more", "MP-7"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(read_bytes(testing::bytes_of(text)));
  }
}

TEST(MusepackFile, TagsInFileOrder) {
  const Bytes sv8 =
      sv8_stream({sv8_stream_header({}), testing::sv8_audio_packet(), testing::sv8_end_packet()});
  const Bytes sv7 = testing::sv7_stream({});
  for (const Bytes& stream : {sv7, sv8}) {
    struct Case {
      const char* name;
      Bytes trailing;
      std::vector<TagFormat> formats;
    };
    // The inner file_of joins the two tags into one trailing block, APE first, and the expected
    // formats list them in that order.
    const Case cases[] = {
        {"no tags", {}, {}},
        {"APE", kApeTag, {TagFormat::Ape}},
        {"APE before ID3v1",
         testing::file_of(kApeTag, {}, testing::id3v1_tag("From ID3v1")),
         {TagFormat::Ape, TagFormat::Id3v1}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      auto result = read_bytes(testing::file_of({}, stream, c.trailing));
      ASSERT_TRUE(result) << result.error().text();
      EXPECT_EQ(result->file_type, FileType::Mpc);
      EXPECT_EQ(testing::formats_of(*result), c.formats);
      // The case without tags has no title to compare. An APE tag lost by the reader does not slip
      // through here, since the comparison of formats above already fails.
      if (result->find(TagFormat::Ape)) {
        EXPECT_EQ(testing::first_text(*result, TagFormat::Ape, ItemKey::TrackTitle), "From APE");
      }
    }
  }
}

TEST(MusepackFile, StreamBehindALeadingId3v2Tag) {
  const Bytes id3v2 = testing::id3v2_tag("From ID3v2");
  ReadOptions no_tags;
  // Even with tags switched off, the reader has to step over the ID3v2 bytes to find the signature
  // behind them.
  no_tags.read_tags = false;
  const Bytes sv8 = sv8_stream({sv8_stream_header({}), testing::sv8_audio_packet()});
  for (const Bytes& stream : {testing::sv7_stream({}), sv8}) {
    auto result = read_bytes(testing::file_of(id3v2, stream, kApeTag), no_tags);
    ASSERT_TRUE(result) << result.error().text();
  }
  // With tags off, a bad header or an unknown signature behind the ID3v2 tag must still fail:
  // skipping the tags does not skip the check of the stream.
  const Bytes damaged =
      sv8_stream({sv8_stream_header({.channels = 3}), testing::sv8_audio_packet()});
  EXPECT_FALSE(read_bytes(testing::file_of(id3v2, damaged, {}), no_tags));
  EXPECT_FALSE(read_bytes(testing::file_of(id3v2, testing::bytes_of("junk"), {}), no_tags));
}

TEST(MusepackFile, LeadingId3v2TagIsKeptFirst) {
  // One tag leads the stream and two trail it, so the result must combine both ends of the file in
  // file order.
  const Bytes file = testing::file_of(testing::id3v2_tag("From ID3v2"), testing::sv7_stream({}),
                                      testing::file_of(kApeTag, {}, testing::id3v1_tag("v1")));
  auto result = read_bytes(file);
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(testing::formats_of(*result),
            (std::vector<TagFormat>{TagFormat::Id3v2, TagFormat::Ape, TagFormat::Id3v1}));
}

TEST(MusepackFile, ReadsHeadersAndTagsButNotTheAudio) {
  // The size is 2 + 3 + 1048576 = 1048581, which takes a three-byte size field. The reader can
  // learn it from the packet's first five bytes without touching the payload.
  const Bytes big_audio = sv8_packet("AP", Bytes(1 << 20, 0x44));
  const Bytes sv8 = sv8_stream({sv8_stream_header({}), big_audio, testing::sv8_end_packet()});
  const Bytes sv7 = testing::sv7_stream({.frame_bytes = 1 << 20});
  for (const Bytes& audio : {sv7, sv8}) {
    const Bytes file = testing::file_of(audio, kApeTag, {});
    // The limit leaves room for headers, packet headers and the tag, while reading even a small
    // part of the 1 MiB of audio would break it.
    EXPECT_LT(testing::bytes_read_by(read_musepack_file, file), 1024u);
  }
}

}  // namespace
}  // namespace tagsmith::engine
