/*
 * Reads FLAC files built in memory and checks which tags come out and which damage fails the read.
 * The builder lays out marker, blocks and audio, a stream over those bytes goes to read_flac_file,
 * and the checks look at the tag list, the merged pictures or the error. Two tests call
 * read_flac_metadata for block offsets instead of tags, and two wrap the stream in a counter, to
 * bound the bytes read or to make a chosen read fail. The tests share no state, so they can run in
 * any order.
 */
#include <gtest/gtest.h>

#include "engine/flac/flac_file.h"
#include "engine/flac/flac_metadata.h"
#include "engine/io/memory_stream.h"
#include "flac/flac_builder.h"
#include "support/counting_stream.h"

namespace tagsmith::engine {
namespace {

using namespace testing;

Result<ReadResult> read_bytes(const Bytes& bytes, const ReadOptions& options = {}) {
  SpanStream stream(bytes);
  return read_flac_file(stream, options);
}

// Null when the read found no Vorbis comment tag. The pointer refers to a tag that `result` owns,
// so `result` has to outlive it.
const VorbisComments* comments_of(const ReadResult& result) {
  return dynamic_cast<const VorbisComments*>(result.find(TagFormat::VorbisComments));
}

// The single data byte serves as the picture's identity: a test gives each picture its own byte
// and can then tell from `data` where it ended up.
PictureParts picture(uint32_t type, uint8_t byte) {
  PictureParts parts;
  parts.type = type;
  parts.data = {byte};
  return parts;
}

TEST(FlacFile, ReadsTheCommentBlockAndAppendsPictureBlocksInBlockOrder) {
  // The pictures are numbered by data byte, not by place: 1 sits in a field of the comment block,
  // 2 in a picture block before it and 3 in one after it. The expected order 1, 2, 3 therefore
  // shows that the comment's own picture goes ahead of a block that precedes it in the file.
  const Bytes comment =
      comment_bytes("reference libFLAC", {"TITLE=Song", picture_field(picture(4, 1))});
  const Bytes file = flac_file({stream_info(), picture_block(picture(8, 2)), padding(10),
                                comment_block(comment), picture_block(picture(3, 3))});
  auto result = read_bytes(file);
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->file_type, FileType::Flac);
  ASSERT_EQ(result->tags.size(), 1u);
  const VorbisComments* comments = comments_of(*result);
  ASSERT_NE(comments, nullptr);
  EXPECT_EQ(comments->vendor(), "reference libFLAC");

  const GenericTag tag = comments->to_generic();
  ASSERT_EQ(tag.items.size(), 1u);
  EXPECT_EQ(*tag.items[0].text(), "Song");
  // The comment's own picture first, then the picture blocks as the file has them.
  ASSERT_EQ(tag.pictures.size(), 3u);
  EXPECT_EQ(tag.pictures[0].data, Bytes{1});
  EXPECT_EQ(tag.pictures[1].data, Bytes{2});
  EXPECT_EQ(tag.pictures[1].type_code, 8u);
  EXPECT_EQ(tag.pictures[2].data, Bytes{3});
}

TEST(FlacFile, PictureBlocksWithoutACommentBlockStillMakeAVorbisCommentTag) {
  auto result = read_bytes(flac_file({stream_info(), picture_block(picture(3, 7))}));
  ASSERT_TRUE(result);
  const VorbisComments* comments = comments_of(*result);
  ASSERT_NE(comments, nullptr);
  // The tag exists just to carry the picture, so it has no fields at all.
  EXPECT_TRUE(comments->fields().empty());
  const GenericTag tag = comments->to_generic();
  EXPECT_TRUE(tag.items.empty());
  ASSERT_EQ(tag.pictures.size(), 1u);
  EXPECT_EQ(tag.pictures[0].data, Bytes{7});
}

TEST(FlacFile, AFileWithoutCommentOrPictureBlocksHasNoTags) {
  for (const Bytes& file : {flac_file({stream_info()}), flac_file({stream_info(), padding(100)})}) {
    auto result = read_bytes(file);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->tags.empty());
  }
}

TEST(FlacFile, OnlyTheFirstCommentBlockIsTheTag) {
  Bytes damaged = comment_bytes("second", {"TITLE=b"});
  damaged[0] = 0xFF;  // its vendor length passes the end
  // The second comment block could not be parsed, so a successful read shows that its damage does
  // not matter once a first one has been taken.
  auto result = read_bytes(flac_file(
      {stream_info(), comment_block(comment_bytes("first", {"TITLE=a"})), comment_block(damaged)}));
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(comments_of(*result)->vendor(), "first");
}

TEST(FlacFile, ADamagedPictureBlockIsSkippedUnlessParsingIsStrict) {
  BlockParts broken = picture_block(picture(3, 1));
  // The builder takes the header's length from the shortened body, so the block structure stays
  // whole and the next block is found. The damage is inside the picture alone, whose data now ends
  // one byte early.
  broken.body.resize(broken.body.size() - 1);
  const Bytes file = flac_file({stream_info(), broken, picture_block(picture(4, 2))});
  auto result = read_bytes(file);
  ASSERT_TRUE(result);
  const GenericTag tag = comments_of(*result)->to_generic();
  ASSERT_EQ(tag.pictures.size(), 1u);
  EXPECT_EQ(tag.pictures[0].type_code, 4u);

  // The same bytes are read again, so the parsing mode alone decides between skipping the block
  // and failing.
  ReadOptions strict;
  strict.parsing_mode = ParsingMode::Strict;
  auto refused = read_bytes(file, strict);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::NotAPicture);
}

Bytes cut_short(Bytes bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}

struct BrokenFile {
  std::string_view what;
  Bytes bytes;
  std::string_view text;  // empty: only the failure matters
};

TEST(FlacFile, BrokenStructuresFailTheRead) {
  Bytes damaged_comment = comment_bytes("v", {"TITLE=a"});
  // The vendor length takes bytes 0 to 3, "v" byte 4, the count bytes 5 to 8 and the field's
  // length bytes 9 to 12. Byte 10 is the second byte of that little-endian length, which becomes 7
  // + 9 * 256 = 2311, far past the end of the block.
  damaged_comment[10] = 9;  // nine fields, one stored

  BlockParts long_info = stream_info();
  // The declared length follows the body, so the header says 35 where STREAMINFO has to be 34.
  long_info.body.resize(35);
  BlockParts overlong = padding(4);
  // Only 4 body bytes and the 4 default audio bytes follow a header that announces 1000.
  overlong.declared_length = 1000;

  Bytes no_last_block = flac_file({stream_info(), padding(4)}, {});
  // The index skips the marker (4), the first block header (4) and the STREAMINFO body (34), and
  // lands on byte 42, the padding block's type byte. Clearing the top bit turns 0x81 into 0x01.
  // The audio is empty here, so the reader looks for another header and meets the end of the data.
  no_last_block[4 + 4 + 34] &= 0x7F;  // the padding block is not flagged last, and nothing follows

  const BrokenFile cases[] = {
      {"empty", {}, "Flac: File is missing the \"fLaC\" stream marker"},
      {"no marker", bytes_of("fLaX\x80\x00\x00\x22"),
       "Flac: File is missing the \"fLaC\" stream marker"},
      {"marker only", bytes_of("fLaC"), "failed to fill whole buffer"},
      {"comment block first", flac_file({comment_block(comment_bytes("v", {})), stream_info()}),
       "Flac: The first metadata block is not STREAMINFO"},
      {"STREAMINFO too long", flac_file({long_info}),
       "Flac: The STREAMINFO block has an invalid length"},
      {"STREAMINFO cut short", cut_short(flac_file({stream_info()}), 30),
       "failed to fill whole buffer"},
      {"block past the end", flac_file({stream_info(), overlong}),
       "Flac: A metadata block extends past the end of the data"},
      {"forbidden block type", flac_file({stream_info(), {127, {}}}),
       "Flac: Found a metadata block of the forbidden type 127"},
      {"no last block", no_last_block, "failed to fill whole buffer"},
      {"damaged comment block", flac_file({stream_info(), comment_block(damaged_comment)}), ""},
  };
  for (const BrokenFile& c : cases) {
    auto result = read_bytes(c.bytes);
    ASSERT_FALSE(result) << c.what;
    if (!c.text.empty()) {
      EXPECT_EQ(result.error().text(), c.text) << c.what;
    }
  }
}

TEST(FlacFile, TheBlockLayoutIsRecordedForAWriter) {
  const Bytes comment = comment_bytes("v", {"TITLE=a"});
  const Bytes file = flac_file(
      {stream_info(), {3, Bytes(18, 1)}, comment_block(comment), {9, Bytes(5, 2)}, padding(20)});
  SpanStream stream(file);
  auto metadata = read_flac_metadata(stream, {});
  ASSERT_TRUE(metadata);
  EXPECT_EQ(metadata->marker_offset, 0u);
  EXPECT_EQ(metadata->stream_info[0], 0x10);
  // With a 20-byte comment block the headers fall at 4, 42, 64, 88 and 97, and the audio starts at
  // 121. Types 3 and 9 are recorded like the rest, since a writer has to keep blocks it does not
  // interpret.
  const std::vector<std::pair<uint8_t, uint32_t>> expected{
      {0, 34}, {3, 18}, {4, comment.size()}, {9, 5}, {1, 20}};
  ASSERT_EQ(metadata->blocks.size(), expected.size());
  uint64_t offset = 4;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(metadata->blocks[i].type, expected[i].first) << i;
    EXPECT_EQ(metadata->blocks[i].length, expected[i].second) << i;
    EXPECT_EQ(metadata->blocks[i].offset, offset) << i;
    EXPECT_EQ(metadata->blocks[i].last, i + 1 == expected.size()) << i;
    offset += 4 + expected[i].second;
  }
  EXPECT_EQ(metadata->audio_offset, offset);
  EXPECT_EQ(file[offset], 0xFF);
}

TEST(FlacFile, PaddingOtherBlocksAndAudioAreSeekedPastNotRead) {
  const Bytes comment = comment_bytes("v", {"TITLE=a"});
  const Bytes file =
      flac_file({stream_info(), {3, Bytes(50000, 1)}, comment_block(comment), padding(100000)},
                Bytes(1000000, 0xFF));
  SpanStream inner(file);
  CountingStream stream(inner);
  auto result = read_flac_file(stream, {});
  // The sum is the marker, STREAMINFO with its header (4 + 34), three more headers and the 20-byte
  // comment, plus 10 bytes of slack: 84 in all, against a file of more than a million bytes.
  // Reading any skipped body would break the bound.
  ASSERT_TRUE(result);
  // The marker, STREAMINFO, block headers and the comment block, nothing more.
  EXPECT_LE(stream.bytes_read(), 4 + 38 + 3 * 4 + comment.size() + 10);
}

TEST(FlacFile, ALeadingId3v2TagIsReadAndKeptBeforeTheComments) {
  const Bytes flac = flac_file({stream_info(), comment_block(comment_bytes("v", {"TITLE=a"}))});
  // The size stored in an ID3v2 header leaves out the header and the footer. The tag takes 129
  // bytes without a footer and 139 with one, so a reader that ignores the footer flag would look
  // for "fLaC" 10 bytes too early.
  for (const bool footer : {false, true}) {
    Bytes file = id3v2_tag("From ID3", 100, footer);
    const size_t tag_size = file.size();
    append(file, flac);
    SpanStream stream(file);
    auto metadata = read_flac_metadata(stream, {});
    ASSERT_TRUE(metadata) << metadata.error().text();
    EXPECT_EQ(metadata->marker_offset, tag_size);

    auto result = read_bytes(file);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->tags.size(), 2u);
    EXPECT_EQ(result->tags[0]->format(), TagFormat::Id3v2);
    EXPECT_EQ(*result->tags[0]->to_generic().first(ItemKey::TrackTitle)->text(), "From ID3");
    EXPECT_EQ(result->tags[1]->format(), TagFormat::VorbisComments);
  }
}

// A tag the ID3v2 reader refuses fails the read, as for every container: a
// later save could not write it back.
TEST(FlacFile, AnUnreadableLeadingId3v2TagFailsTheRead) {
  Bytes file = id3v2_tag("Future", 20);
  file[3] = 5;  // ID3v2.5 does not exist
  append(file, flac_file({stream_info(), comment_block(comment_bytes("v", {"TITLE=a"}))}));
  auto refused = read_bytes(file);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::Id3v2);
}

TEST(FlacFile, WithoutTagReadingTheStructureIsStillChecked) {
  ReadOptions options;
  options.read_tags = false;
  auto result = read_bytes(flac_file({stream_info(), comment_block(comment_bytes("v", {"TITLE=a"})),
                                      picture_block(picture(3, 1))}),
                           options);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->tags.empty());
  // Padding as the first block is refused here too: turning tags off does not turn off the
  // STREAMINFO check.
  EXPECT_FALSE(read_bytes(flac_file({padding(4)}), options));
}

TEST(FlacFile, EveryFailingReadIsReportedAsAnError) {
  const Bytes file =
      flac_file({stream_info(), padding(8), comment_block(comment_bytes("v", {"A=b"})),
                 picture_block(picture(3, 1))});
  // A clean run first counts the reads. The loop then repeats the same read once for each of them,
  // counting from 1, and makes that one fail. An Io error each time shows that no failure is
  // swallowed or reported as a format problem, not even one inside a picture block, where damage
  // would be skipped.
  uint64_t reads = 0;
  {
    SpanStream inner(file);
    CountingStream stream(inner);
    ASSERT_TRUE(read_flac_file(stream, {}));
    reads = stream.reads();
  }
  for (uint64_t n = 1; n <= reads; ++n) {
    SpanStream inner(file);
    CountingStream stream(inner);
    stream.fail_read_number(n);
    auto result = read_flac_file(stream, {});
    ASSERT_FALSE(result) << "read " << n;
    EXPECT_EQ(result.error().kind(), ErrorKind::Io) << "read " << n;
  }
}

}  // namespace
}  // namespace tagsmith::engine
