/*
 * Reads Vorbis, Opus and Speex streams built in memory and checks the comments, the kept trailing
 * bytes and the errors that come back. A table pairs each codec's read function with its
 * identification packet and a function that wraps a comment structure in its comment packet. The
 * packets are laid out on pages, joined into one byte string and read through a span stream,
 * sometimes inside a counting stream that measures the reading or makes a chosen read fail. Damage
 * is done either to a packet before paging, so that the checksums still match, or to the finished
 * bytes.
 */
#include <gtest/gtest.h>

#include "engine/io/memory_stream.h"
#include "engine/ogg/ogg_file.h"
#include "engine/vorbis/vorbis_comments.h"
#include "ogg/ogg_builder.h"
#include "support/counting_stream.h"

namespace tagsmith::engine {
namespace {

using namespace testing;

using Reader = Result<ReadResult> (*)(ByteStream&, const ReadOptions&);

struct Codec {
  std::string_view name;
  FileType type;
  Reader read;
  Bytes identification;
  Bytes (*comment_packet)(const Bytes& comment);
};

// Codec::comment_packet takes one argument; vorbis_comment_packet has a second with a default,
// which a function pointer does not carry, hence this wrapper.
Bytes vorbis_comments_with_framing(const Bytes& comment) {
  return vorbis_comment_packet(comment);
}
// Speex puts the bare comment structure in its packet, with neither magic nor framing bit.
Bytes speex_comments(const Bytes& comment) {
  return comment;
}

// Tests also pick entries by position: 0 is Vorbis, 1 Opus, 2 Speex. The order has to stay.
const Codec kCodecs[] = {
    {"Vorbis", FileType::Vorbis, read_ogg_vorbis_file, vorbis_identification(),
     vorbis_comments_with_framing},
    {"Opus", FileType::Opus, read_opus_file, opus_head(), opus_tags},
    {"Speex", FileType::Speex, read_speex_file, speex_header(), speex_comments},
};

// Identification, comments, a setup packet, then audio pages.
Bytes ogg_file(const Codec& codec, const Bytes& comment, StreamLayout layout = {},
               size_t audio_pages = 2) {
  std::vector<Bytes> packets{codec.identification, codec.comment_packet(comment)};
  auto pages = paginate(packets, layout);
  // The audio continues the page numbers of the headers, so the sequence has no gap.
  uint32_t sequence = pages.back().sequence + 1;
  for (size_t i = 0; i < audio_pages; ++i) {
    // The single lacing value of 200 is below 255, so each audio page holds one whole packet.
    pages.push_back({0, layout.serial, sequence++, 1000 * (i + 1), {200}, Bytes(200, 0x55)});
  }
  return concatenate(pages);
}

Result<ReadResult> read_with(const Codec& codec, const Bytes& file,
                             const ReadOptions& options = {}) {
  SpanStream stream(file);
  return codec.read(stream, options);
}

const VorbisComments& comments_of(const ReadResult& result) {
  // The reference points into `result`, which has to outlive it. A tag of another type throws
  // instead of giving a wrong reference.
  return dynamic_cast<const VorbisComments&>(*result.tags.at(0));
}

TEST(OggFile, EachCodecReadsItsCommentPacket) {
  PictureParts cover;
  cover.data = Bytes(2000, 0x42);  // a picture field of several segments
  const Bytes comment =
      comment_bytes("libcodec", {"TITLE=Song", "ARTISTS=A, B", picture_field(cover)});
  for (const Codec& codec : kCodecs) {
    auto result = read_with(codec, ogg_file(codec, comment));
    ASSERT_TRUE(result) << codec.name << ": " << result.error().text();
    EXPECT_EQ(result->file_type, codec.type);
    ASSERT_EQ(result->tags.size(), 1u);
    const VorbisComments& comments = comments_of(*result);
    EXPECT_EQ(comments.vendor(), "libcodec");
    const GenericTag tag = comments.to_generic();
    // The picture field is not among the items: three fields become two items and one picture.
    ASSERT_EQ(tag.items.size(), 2u) << codec.name;
    EXPECT_EQ(*tag.items[0].text(), "Song");
    EXPECT_EQ(tag.items[1].key, ItemKey::TrackArtists);
    ASSERT_EQ(tag.pictures.size(), 1u);
    EXPECT_EQ(tag.pictures[0].data, cover.data);
  }
}

TEST(OggFile, ACommentPacketOverSeveralPagesAndAnotherStreamInterleaved) {
  const Bytes comment = comment_bytes("v", {"TITLE=" + std::string(5000, 't'), "ALBUM=b"});
  for (const Codec& codec : kCodecs) {
    StreamLayout layout;
    // With 3 segments of at most 255 bytes a page, the 5000-byte title alone needs at least 7
    // pages.
    layout.segments_per_page = 3;
    const Bytes plain = ogg_file(codec, comment, layout);

    // A second stream with its own start page after ours, and a page of it
    // inside our comment packet; its pages are never checked.
    const auto ours = paginate({codec.identification, codec.comment_packet(comment)}, layout);
    // Ogg wants the first pages of all streams ahead of other pages, so the second stream begins
    // right after ours[0].
    std::vector<PageParts> mixed{ours[0], {kBeginsStream, 0x7777, 0, 0, {5}, bytes_of("other")}};
    for (size_t i = 1; i < ours.size(); ++i) {
      mixed.push_back(ours[i]);
      // ours[2] is the second page of the comment packet, so the foreign page falls in the middle
      // of it. The reader has to tell the pages apart by serial number, or the 256 bytes of 0xEE
      // would end up in the title.
      if (i == 2) mixed.push_back({0, 0x7777, 1, 0, {255, 1}, Bytes(256, 0xEE)});
    }
    const Bytes interleaved = concatenate(mixed);

    for (const Bytes& file : {plain, interleaved}) {
      auto result = read_with(codec, file);
      ASSERT_TRUE(result) << codec.name << ": " << result.error().text();
      const GenericTag tag = comments_of(*result).to_generic();
      ASSERT_EQ(tag.items.size(), 2u);
      EXPECT_EQ(tag.items[0].text()->size(), 5000u);
      EXPECT_EQ(*tag.items[1].text(), "b");
    }
  }
}

TEST(OggFile, OnlyThePagesUpToTheCommentPacketAreRead) {
  const Bytes comment = comment_bytes("v", {"TITLE=a"});
  for (const Codec& codec : kCodecs) {
    const Bytes headers_only = ogg_file(codec, comment, {}, 0);
    const Bytes file = ogg_file(codec, comment, {}, 2000);  // 400 kB of audio pages
    SpanStream inner(file);
    CountingStream stream(inner);
    ASSERT_TRUE(codec.read(stream, {}));
    // 2000 audio pages of 228 bytes each make 456000 bytes, far above the 4096 allowed for reading
    // ahead, so a reader that went on through the audio would fail here.
    EXPECT_LE(stream.bytes_read(), headers_only.size() + 4096) << codec.name;
  }
}

TEST(OggFile, BytesAfterTheCommentStructureAreKept) {
  Bytes opus = opus_tags(comment_bytes("v", {"TITLE=a"}));
  opus.insert(opus.end(), {0x01, 0xAA, 0xBB});  // extra binary data
  const Bytes file = concatenate(paginate({opus_head(), opus}));
  SpanStream stream(file);
  auto result = read_opus_file(stream, {});
  ASSERT_TRUE(result);
  EXPECT_EQ(comments_of(*result).trailing_bytes(), (Bytes{0x01, 0xAA, 0xBB}));

  const Bytes vorbis = concatenate(
      paginate({vorbis_identification(), vorbis_comment_packet(comment_bytes("v", {}))}));
  SpanStream vorbis_stream(vorbis);
  auto vorbis_result = read_ogg_vorbis_file(vorbis_stream, {});
  ASSERT_TRUE(vorbis_result);
  // The framing bit counts as a trailing byte, since it lies behind the comment structure.
  EXPECT_EQ(comments_of(*vorbis_result).trailing_bytes(), Bytes{0x01});
}

TEST(OggFile, AMissingFramingBitFailsOnlyStrictParsing) {
  const Bytes file = concatenate(paginate(
      {vorbis_identification(), vorbis_comment_packet(comment_bytes("v", {"A=b"}), false)}));
  SpanStream stream(file);
  EXPECT_TRUE(read_ogg_vorbis_file(stream, {}));
  ReadOptions strict;
  strict.parsing_mode = ParsingMode::Strict;
  SpanStream again(file);
  auto refused = read_ogg_vorbis_file(again, strict);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "Vorbis: The comment header lacks its framing bit");
}

struct BadHeaders {
  std::string_view what;
  const Codec& codec;
  Bytes first;
  Bytes second;
  std::string_view text;  // empty: only the failure matters
};

TEST(OggFile, InvalidHeaderPacketsFailTheRead) {
  const Codec& vorbis = kCodecs[0];
  const Codec& opus = kCodecs[1];
  const Codec& speex = kCodecs[2];
  const Bytes comment = comment_bytes("v", {"TITLE=a"});
  Bytes short_vorbis = vorbis_identification();
  // Drops the last byte only; the fields before it stay valid, so the length is what has to be
  // refused.
  short_vorbis.pop_back();
  Bytes damaged_comment = comment;
  // Byte 0 is the low byte of the vendor length. It now says 200 where the vendor has 1 byte, more
  // than the whole structure holds.
  damaged_comment[0] = 200;
  Bytes short_speex = speex_header();
  short_speex.pop_back();

  // In the Opus version byte the upper four bits are the major version, so 0x10 is major version
  // 1. The mapping {1, 2, 0, 1} declares 1 stream of which 2 are coupled, which cannot be; {1, 1,
  // 0, 1} after the loop is the valid form.
  const BadHeaders cases[] = {
      {"Vorbis with no channels", vorbis, vorbis_identification(0), vorbis_comment_packet(comment),
       "Vorbis: Invalid identification header"},
      {"Vorbis at 0 Hz", vorbis, vorbis_identification(2, 0), vorbis_comment_packet(comment),
       "Vorbis: Invalid identification header"},
      {"Vorbis version 1", vorbis, vorbis_identification(2, 44100, 1),
       vorbis_comment_packet(comment), "Vorbis: Invalid identification header"},
      {"Vorbis header too short", vorbis, short_vorbis, vorbis_comment_packet(comment),
       "Vorbis: The identification header is too short"},
      {"Vorbis comments first", vorbis, vorbis_comment_packet(comment), vorbis_identification(),
       "Vorbis: Missing the identification header"},
      {"Vorbis comment packet of another type", vorbis, vorbis_identification(), opus_tags(comment),
       "Vorbis: Missing the comment header"},
      {"Vorbis damaged comments", vorbis, vorbis_identification(),
       vorbis_comment_packet(damaged_comment), ""},
      {"Opus with no channels", opus, opus_head(0), opus_tags(comment),
       "Opus: Invalid channel count"},
      {"Opus family 0 with 3 channels", opus, opus_head(3), opus_tags(comment),
       "Opus: Invalid channel count"},
      {"Opus major version 1", opus, opus_head(2, 0, 0x10), opus_tags(comment),
       "Opus: Unsupported identification header version"},
      {"Opus family 1 without mapping", opus, opus_head(2, 1), opus_tags(comment),
       "Opus: Invalid channel mapping table"},
      {"Opus family 1 with more coupled than streams", opus, opus_head(2, 1, 1, {1, 2, 0, 1}),
       opus_tags(comment), "Opus: Invalid channel mapping table"},
      {"Opus without OpusTags", opus, opus_head(), comment, "Opus: Missing the comment header"},
      {"Speex at 0 Hz", speex, speex_header(0), comment, "Speex: Invalid identification header"},
      {"Speex with no channels", speex, speex_header(16000, 0), comment,
       "Speex: Invalid identification header"},
      {"Speex mode 3", speex, speex_header(16000, 1, 3), comment,
       "Speex: Invalid identification header"},
      {"Speex header too short", speex, short_speex, comment,
       "Speex: The identification header is too short"},
      {"Speex damaged comments", speex, speex_header(), damaged_comment, ""},
  };
  for (const BadHeaders& c : cases) {
    // The packets get correct pages and checksums here, so a failure comes from the packets
    // themselves.
    const Bytes file = concatenate(paginate({c.first, c.second}));
    auto result = read_with(c.codec, file);
    ASSERT_FALSE(result) << c.what;
    if (!c.text.empty()) {
      EXPECT_EQ(result.error().text(), c.text) << c.what;
    }
  }
  // A valid Opus family 1 header with its mapping table reads.
  EXPECT_TRUE(read_with(
      opus, concatenate(paginate({opus_head(2, 1, 1, {1, 1, 0, 1}), opus_tags(comment)}))));
}

TEST(OggFile, DamagedOrMissingPagesFailTheRead) {
  const Codec& vorbis = kCodecs[0];
  const Bytes file = ogg_file(vorbis, comment_bytes("v", {"TITLE=a"}));
  // The size of the identification page, which is also the offset of the comment page.
  const size_t second_page = page_bytes(paginate({vorbis.identification})[0]).size();

  struct Case {
    std::string_view what;
    Bytes bytes;
    std::string_view text;
  };
  Bytes flipped = file;
  // Byte 40 lies behind the 27-byte header and its one lacing value, so the flip damages the
  // packet and leaves the page structure readable.
  flipped[second_page + 40] ^= 0x20;
  Bytes version = file;
  // Byte 4 is the version, right after the magic. The change breaks the checksum too, yet the
  // version error is expected, so the version has to be checked first.
  version[second_page + 4] = 1;
  const Case cases[] = {
      {"checksum mismatch", flipped, "Vorbis: Ogg page checksum mismatch"},
      {"wrong version", version, "Invalid stream structure version (Should always be 0)"},
      {"truncated page", Bytes(file.begin(), file.begin() + second_page + 40),
       "Too little data is available for the expected read"},
      {"no comment packet", Bytes(file.begin(), file.begin() + second_page),
       "Too little data is available for the expected read"},
      {"junk instead of a page",
       [&] {
         // The first page stays whole; zeros stand where the magic of the next one would be.
         Bytes junk(file.begin(), file.begin() + second_page);
         append(junk, Bytes(64, 0));
         return junk;
       }(),
       "Page is missing a magic signature"},
      {"empty", {}, "Too little data is available for the expected read"},
  };
  for (const Case& c : cases) {
    auto result = read_with(vorbis, c.bytes);
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error().text(), c.text) << c.what;
  }
}

TEST(OggFile, EveryFailingReadIsReportedAsAnError) {
  StreamLayout layout;
  layout.segments_per_page = 2;
  for (const Codec& codec : kCodecs) {
    const Bytes file =
        ogg_file(codec, comment_bytes("v", {"TITLE=" + std::string(9000, 'x')}), layout);
    // A run without failures counts the reads; each of them is then made to fail in a run of its
    // own on a fresh stream.
    uint64_t reads = 0;
    {
      SpanStream inner(file);
      CountingStream stream(inner);
      ASSERT_TRUE(codec.read(stream, {}));
      reads = stream.reads();
    }
    ASSERT_GT(reads, 1u);
    for (uint64_t n = 1; n <= reads; ++n) {
      SpanStream inner(file);
      CountingStream stream(inner);
      stream.fail_read_number(n);
      auto result = codec.read(stream, {});
      ASSERT_FALSE(result) << codec.name << " read " << n;
      // The kind has to stay Io: a failed read must not pass for a damaged or short file.
      EXPECT_EQ(result.error().kind(), ErrorKind::Io) << codec.name << " read " << n;
    }
  }
}

TEST(OggFile, WithoutTagReadingNoTagIsReturnedButTheHeadersAreChecked) {
  ReadOptions options;
  options.read_tags = false;
  const Codec& opus = kCodecs[1];
  auto result = read_with(opus, ogg_file(opus, comment_bytes("v", {"A=b"})), options);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->tags.empty());
  // With 0 channels the identification header is refused although no tags are wanted.
  EXPECT_FALSE(read_with(opus, concatenate(paginate({opus_head(0), opus_tags({})})), options));
}

}  // namespace
}  // namespace tagsmith::engine
