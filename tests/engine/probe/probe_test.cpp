#include <gtest/gtest.h>

#include <string>

#include "engine/ape/ape_model.h"
#include "engine/io/memory_stream.h"
#include "engine/probe.h"
#include "mpeg/stream_bytes.h"
#include "support/counting_stream.h"

namespace tagsmith::engine {
namespace {

// The bytes of a string literal, embedded NULs included.
template <size_t N>
std::vector<uint8_t> bytes(const char (&text)[N]) {
  return {text, text + N - 1};
}

std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// An ID3v2 header for a body of `size` bytes (followed by that many zeros).
std::vector<uint8_t> id3v2(uint8_t major, uint8_t flags, uint32_t size) {
  std::vector<uint8_t> tag{'I',
                           'D',
                           '3',
                           major,
                           0,
                           flags,
                           uint8_t((size >> 21) & 0x7F),
                           uint8_t((size >> 14) & 0x7F),
                           uint8_t((size >> 7) & 0x7F),
                           uint8_t(size & 0x7F)};
  tag.resize(tag.size() + size);
  if (major == 4 && (flags & 0x10)) {
    const std::vector<uint8_t> footer{'3', 'D', 'I', 4, 0, flags, tag[6], tag[7], tag[8], tag[9]};
    tag.insert(tag.end(), footer.begin(), footer.end());
  }
  return tag;
}

template <size_t N>
std::vector<uint8_t> ogg_page(const char (&first_packet)[N]) {
  std::vector<uint8_t> page = bytes("OggS");
  page.resize(26, 0);
  page.push_back(1);  // one segment
  page.push_back(static_cast<uint8_t>(N - 1));
  return concat(page, bytes(first_packet));
}

// Two frames each: the first one's header leads to the second's.
const std::vector<uint8_t> kMpegFrame = testing::mpeg_frames(2);
const std::vector<uint8_t> kAdtsFrame = testing::adts_frames(2);

std::optional<FileType> probe_bytes(std::vector<uint8_t> data) {
  MemoryStream stream(std::move(data));
  auto found = probe(stream);
  EXPECT_TRUE(found);
  EXPECT_EQ(stream.position(), 0u) << "the probe must leave the stream where it was";
  return found ? *found : std::nullopt;
}

TEST(Probe, RecognisesEachSignature) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    std::optional<FileType> type;
  };
  const Case cases[] = {
      {"monkey", bytes("MAC \x96\x0f"), FileType::Ape},
      {"flac", bytes("fLaC\0\0\0\x22"), FileType::Flac},
      {"mpc sv8", bytes("MPCKSH"), FileType::Mpc},
      {"mpc sv7", bytes("MP+\x17"), FileType::Mpc},
      {"wavpack", bytes("wvpk\x20\0\0\0"), FileType::WavPack},
      {"wav", bytes("RIFF\x24\0\0\0WAVEfmt "), FileType::Wav},
      {"riff that is no wav", bytes("RIFF\x24\0\0\0AVI LIST"), std::nullopt},
      // RF64 and BW64 say 0xFFFFFFFF where RIFF has its size; ds64 comes first.
      {"rf64", bytes("RF64\xff\xff\xff\xffWAVEds64\x1c\0\0\0"), FileType::Wav},
      {"bw64", bytes("BW64\xff\xff\xff\xffWAVEds64\x1c\0\0\0"), FileType::Wav},
      {"rf64 without ds64", bytes("RF64\xff\xff\xff\xffWAVEfmt \x10\0\0\0"), std::nullopt},
      {"rf64 that is no wave",
       bytes("RF64\xff\xff\xff\xff"
             "AVI ds64"),
       std::nullopt},
      {"aiff",
       bytes("FORM\0\0\0\x20"
             "AIFFCOMM"),
       FileType::Aiff},
      {"aiff-c",
       bytes("FORM\0\0\0\x20"
             "AIFCFVER"),
       FileType::Aiff},
      {"mp4",
       bytes("\0\0\0\x20"
             "ftypM4A "),
       FileType::Mp4},
      {"ogg vorbis", ogg_page("\x01vorbis\0\0\0\0"), FileType::Vorbis},
      {"opus", ogg_page("OpusHead\x01\x02"), FileType::Opus},
      {"speex", ogg_page("Speex   1.2"), FileType::Speex},
      {"ogg flac is not supported",
       ogg_page("\x7f"
                "FLAC\x01\x00"),
       std::nullopt},
      // Ogg pages of a codec we do not read are never searched for a frame
      // sync, which their bytes may well hold.
      {"ogg flac with a frame sync in its page",
       concat(ogg_page("\x7f"
                       "FLAC\x01\x00"),
              kMpegFrame),
       std::nullopt},
      {"a short ogg page with a frame sync", concat(bytes("OggS\0\x02"), kAdtsFrame), std::nullopt},
      {"mpeg frame", kMpegFrame, FileType::Mpeg},
      {"adts frame", kAdtsFrame, FileType::Aac},
      {"text", bytes("just some text, not audio at all"), std::nullopt},
      {"empty", {}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(probe_bytes(c.data), c.type) << c.name;
}

TEST(Probe, LooksBehindALeadingId3v2Tag) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    std::optional<FileType> type;
  };
  const Case cases[] = {
      {"flac", concat(id3v2(3, 0, 100), bytes("fLaC")), FileType::Flac},
      {"monkey", concat(id3v2(4, 0, 5), bytes("MAC ")), FileType::Ape},
      {"mpc", concat(id3v2(3, 0, 7), bytes("MPCK")), FileType::Mpc},
      {"wavpack", concat(id3v2(4, 0, 7), bytes("wvpk\x20\0\0\0")), FileType::WavPack},
      {"mp3", concat(id3v2(4, 0, 300), kMpegFrame), FileType::Mpeg},
      {"aac", concat(id3v2(4, 0, 3), kAdtsFrame), FileType::Aac},
      // The footer of an ID3v2.4 tag is part of what must be skipped.
      {"flac behind a footer", concat(id3v2(4, 0x10, 40), bytes("fLaC")), FileType::Flac},
      {"mpc behind a footer", concat(id3v2(4, 0x10, 40), bytes("MP+\x07")), FileType::Mpc},
      // Only an ID3v2.4 tag has a footer; the flag means nothing in 2.3.
      {"flac behind 2.3 with bit 4", concat(id3v2(3, 0x10, 40), bytes("fLaC")), FileType::Flac},
      // WAV is not looked for behind an ID3v2 tag.
      {"wav behind id3", concat(id3v2(3, 0, 4), bytes("RIFF\0\0\0\0WAVE")), std::nullopt},
      {"tag alone", id3v2(4, 0, 20), std::nullopt},
      // Nor is any other container, whatever frame syncs its data holds: the
      // type must not change once a save removes the tag.
      {"mp4 behind id3 with frames in its data",
       concat(concat(id3v2(3, 0, 4), bytes("\0\0\0\x10"
                                           "ftypM4A \0\0\0\0")),
              kMpegFrame),
       std::nullopt},
      {"wav behind id3 with frames in its data",
       concat(concat(id3v2(3, 0, 4), bytes("RIFF\0\0\0\0WAVE")), kMpegFrame), std::nullopt},
      {"ogg behind id3 with frames in its data",
       concat(concat(id3v2(4, 0, 4), bytes("OggS\0\x02")), kAdtsFrame), std::nullopt},
      // Tags repeated behind the first are passed over, as reading and
      // saving pass over them.
      {"flac behind two tags", concat(concat(id3v2(4, 0, 5), id3v2(3, 0, 9)), bytes("fLaC")),
       FileType::Flac},
      {"monkey behind two tags", concat(concat(id3v2(4, 0, 5), id3v2(4, 0, 5)), bytes("MAC ")),
       FileType::Ape},
      // "MAC" without its space is no Monkey's Audio here either, so an MP3
      // whose first frame follows such bytes stays MPEG once it gains a tag.
      {"MAC without the space", concat(concat(id3v2(4, 0, 5), bytes("MACW")), kMpegFrame),
       FileType::Mpeg},
  };
  for (const Case& c : cases) EXPECT_EQ(probe_bytes(c.data), c.type) << c.name;
}

TEST(Probe, SkipsAtMost1024BytesOfJunkBeforeAFrame) {
  const std::vector<uint8_t> junk_1024(1024, 0x00);
  const std::vector<uint8_t> junk_1025(1025, 0x00);
  EXPECT_EQ(probe_bytes(concat(junk_1024, kMpegFrame)), FileType::Mpeg);
  EXPECT_EQ(probe_bytes(concat(junk_1025, kMpegFrame)), std::nullopt);
  EXPECT_EQ(probe_bytes(concat(concat(id3v2(3, 0, 10), junk_1024), kAdtsFrame)), FileType::Aac);
  EXPECT_EQ(probe_bytes(concat(concat(id3v2(3, 0, 10), junk_1025), kAdtsFrame)), std::nullopt);
}

TEST(Probe, RejectsFrameHeadersWithReservedFields) {
  // Sync followed by a reserved version, a reserved layer (MPEG 2.5; with
  // MPEG-4's 12-bit sync, layer 00 is ADTS instead), a bad bitrate, and a
  // reserved sample rate.
  // Each is repeated at the spacing of a 128 kbit/s frame, so that only
  // the reserved field keeps it from starting a stream.
  for (const std::vector<uint8_t>& header : {std::vector<uint8_t>{0xFF, 0xEB, 0x90, 0x00},
                                             {0xFF, 0xE1, 0x90, 0x00},
                                             {0xFF, 0xFB, 0xF0, 0x00},
                                             {0xFF, 0xFB, 0x9C, 0x00}}) {
    std::vector<uint8_t> frame = header;
    frame.resize(testing::kMpegFrameLength);
    EXPECT_EQ(probe_bytes(concat(frame, frame)), std::nullopt);
  }
}

// An APEv2 header or footer of a tag without items.
std::vector<uint8_t> ape_block(uint32_t flags) {
  std::vector<uint8_t> block = bytes("APETAGEX\xd0\x07\0\0\x20\0\0\0\0\0\0\0");
  for (int shift = 0; shift < 32; shift += 8) block.push_back(uint8_t(flags >> shift));
  block.resize(32, 0);
  return block;
}

// A frame: the header, then zeros up to `length` bytes.
std::vector<uint8_t> frame(std::vector<uint8_t> header, size_t length) {
  header.resize(length, 0);
  return header;
}

std::vector<uint8_t> repeated(const std::vector<uint8_t>& part, size_t count) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < count; ++i) out = concat(out, part);
  return out;
}

// A frame sync counts only when the stream goes on from it: the next header
// lies where the first one's length puts it and continues the stream, or the
// frame ends the data or meets a trailing tag.
TEST(Probe, AFrameSyncCountsOnlyWhenTheStreamGoesOn) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    std::optional<FileType> type;
  };
  // MPEG-1 Layer III, 128 kbit/s, 44.1 kHz: 417 bytes, 418 with padding.
  const std::vector<uint8_t> mp3 = frame({0xFF, 0xFB, 0x90, 0x64}, 417);
  const std::vector<uint8_t> padded = frame({0xFF, 0xFB, 0x92, 0x64}, 418);
  const std::vector<uint8_t> garbage(1000, 0x55);
  const std::vector<uint8_t> id3v1 = testing::id3v1_tag("End");
  // An APEv2 tag without items, with a header and footer-only.
  const std::vector<uint8_t> ape_with_header =
      concat(ape_block(kApeHasHeaderFlag | kApeIsHeaderFlag), ape_block(kApeHasHeaderFlag));
  const std::vector<uint8_t> ape_footer_only = ape_block(0);
  const std::vector<uint8_t> lyrics3v2 = bytes("LYRICSBEGININD0000210000021LYRICS200");
  const std::vector<uint8_t> adts = testing::adts_frames(1);
  const std::vector<uint8_t> adts_48k = frame(testing::adts_header(3, 200), 200);
  const Case cases[] = {
      {"an MPEG header, then garbage", concat(mp3, garbage), std::nullopt},
      {"an MPEG header cut short by the data", std::vector<uint8_t>(mp3.begin(), mp3.begin() + 4),
       std::nullopt},
      {"two chained MPEG frames", concat(mp3, mp3), FileType::Mpeg},
      {"a padded frame before the next", concat(padded, mp3), FileType::Mpeg},
      {"the next header one byte early",
       concat(std::vector<uint8_t>(padded.begin(), padded.end() - 1), concat(mp3, garbage)),
       std::nullopt},
      {"the next header of another version",
       concat(concat(mp3, frame({0xFF, 0xF3, 0x90, 0x64}, 417)), garbage), std::nullopt},
      {"the next header at another sample rate",
       concat(concat(mp3, frame({0xFF, 0xFB, 0x94, 0x64}, 417)), garbage), std::nullopt},
      {"the next header of another layer",
       concat(concat(mp3, frame({0xFF, 0xFD, 0x90, 0x64}, 417)), garbage), std::nullopt},
      {"the next frame at another bitrate (VBR)", concat(mp3, frame({0xFF, 0xFB, 0xA0, 0x64}, 522)),
       FileType::Mpeg},
      {"the next header cut short", concat(mp3, bytes("\xff\xfb")), std::nullopt},
      {"one frame ending the data", mp3, FileType::Mpeg},
      {"one frame and a byte", concat(mp3, bytes("\0")), std::nullopt},
      {"one frame before ID3v1", concat(mp3, id3v1), FileType::Mpeg},
      {"one frame before an APE tag with a header", concat(mp3, ape_with_header), FileType::Mpeg},
      {"one frame before a footer-only APE tag", concat(mp3, ape_footer_only), FileType::Mpeg},
      {"one frame before APE and ID3v1", concat(concat(mp3, ape_with_header), id3v1),
       FileType::Mpeg},
      {"one frame before Lyrics3 and ID3v1", concat(concat(mp3, lyrics3v2), id3v1), FileType::Mpeg},
      {"a lone header in junk before real frames",
       concat(concat(mp3, bytes("junk")), concat(mp3, mp3)), FileType::Mpeg},
      {"behind ID3v2: a header, then garbage", concat(id3v2(4, 0, 30), concat(mp3, garbage)),
       std::nullopt},
      {"behind ID3v2: one frame ending the data", concat(id3v2(4, 0, 30), mp3), FileType::Mpeg},
      // The lengths of the other layers and versions.
      {"MPEG-1 Layer I, 384 kbit/s, 44.1 kHz (416 bytes)",
       repeated(frame({0xFF, 0xFF, 0xC0, 0x00}, 416), 2), FileType::Mpeg},
      {"MPEG-1 Layer II, 128 kbit/s, 48 kHz (384 bytes)",
       repeated(frame({0xFF, 0xFD, 0x84, 0x00}, 384), 2), FileType::Mpeg},
      {"MPEG-2 Layer III, 64 kbit/s, 22.05 kHz (208 bytes)",
       repeated(frame({0xFF, 0xF3, 0x80, 0x00}, 208), 2), FileType::Mpeg},
      {"MPEG-2.5 Layer III, 64 kbit/s, 8 kHz (576 bytes)",
       repeated(frame({0xFF, 0xE3, 0x88, 0x00}, 576), 2), FileType::Mpeg},
      {"MPEG-2.5 Layer III at the length of 11.025 kHz",
       repeated(frame({0xFF, 0xE3, 0x80, 0x00}, 576), 2), std::nullopt},
      // Free format: three frames at one spacing.
      {"three free-format frames", repeated(frame({0xFF, 0xFB, 0x00, 0x00}, 300), 3),
       FileType::Mpeg},
      {"three free-format frames, the middle one padded",
       concat(concat(frame({0xFF, 0xFB, 0x00, 0x00}, 300), frame({0xFF, 0xFB, 0x02, 0x00}, 301)),
              frame({0xFF, 0xFB, 0x00, 0x00}, 300)),
       FileType::Mpeg},
      {"two free-format frames", repeated(frame({0xFF, 0xFB, 0x00, 0x00}, 300), 2), std::nullopt},
      {"three free-format headers at unequal spacing",
       concat(concat(frame({0xFF, 0xFB, 0x00, 0x00}, 300), frame({0xFF, 0xFB, 0x00, 0x00}, 280)),
              frame({0xFF, 0xFB, 0x00, 0x00}, 300)),
       std::nullopt},
      {"free-format headers closer than 8 kbit/s allows",
       repeated(frame({0xFF, 0xFB, 0x00, 0x00}, 20), 3), std::nullopt},
      // ADTS: the frame length field gives the next header.
      {"an ADTS header, then garbage", concat(frame(testing::adts_header(4, 200), 7), garbage),
       std::nullopt},
      {"two chained ADTS frames", concat(adts, adts), FileType::Aac},
      {"one ADTS frame ending the data", adts, FileType::Aac},
      {"one ADTS frame before ID3v1", concat(adts, id3v1), FileType::Aac},
      {"one ADTS frame before an APE tag", concat(adts, ape_with_header), FileType::Aac},
      {"the next ADTS frame at another rate", concat(concat(adts, adts_48k), garbage),
       std::nullopt},
      {"one ADTS frame and garbage", concat(adts, garbage), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(probe_bytes(c.data), c.type) << c.name;
}

TEST(Probe, AdtsSyncWithImpossibleFieldsIsNotAac) {
  // FF F1 followed by a reserved sampling-frequency index (15), then a real
  // MPEG frame: the junk must not name the file AAC.
  const std::vector<uint8_t> junk{0xFF, 0xF1, 0x3C, 0x80, 0x02, 0x1F, 0xFC};
  EXPECT_EQ(probe_bytes(concat(junk, kMpegFrame)), FileType::Mpeg);
  // A frame length shorter than the ADTS header itself.
  const std::vector<uint8_t> short_frame{0xFF, 0xF1, 0x50, 0x80, 0x00, 0x1F, 0xFC};
  EXPECT_EQ(probe_bytes(concat(short_frame, kMpegFrame)), FileType::Mpeg);
}

TEST(Probe, ReportsReadFailures) {
  MemoryStream inner(kMpegFrame);
  testing::CountingStream failing(inner);
  failing.fail_read_number(1);
  auto found = probe(failing);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().kind(), ErrorKind::Io);
}

}  // namespace
}  // namespace tagsmith::engine
