// Saving FLAC files: the blocks a save writes, where it writes them, and
// what it refuses, on files built block by block.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/edit/apply_plan.h"
#include "engine/flac/flac_file.h"
#include "engine/flac/flac_layout.h"
#include "engine/io/memory_stream.h"
#include "flac/flac_builder.h"
#include "support/counting_stream.h"
#include "vorbis/tag_summary.h"

namespace tagsmith::engine {
namespace {

using namespace testing;

// The error text is streamed only when the expectation fails, so error() is not touched after a
// good read. A failed read marks the test failed and returns an empty result, which has no layout.
ReadResult read_bytes(const Bytes& bytes) {
  SpanStream stream(bytes);
  auto result = read_flac_file(stream, {});
  EXPECT_TRUE(result) << result.error().text();
  return result ? std::move(*result) : ReadResult{};
}

// The result must hold a Vorbis comment tag: a missing one is reported, but the expectation does
// not stop the function before the dereference. The reference points into the result and is good
// only while the result keeps that tag.
VorbisComments& comments_of(ReadResult& result) {
  auto* comments = dynamic_cast<VorbisComments*>(result.find(TagFormat::VorbisComments));
  EXPECT_NE(comments, nullptr);
  return *comments;
}

// The result owns the layout through its base type, and the cast gives back the FLAC one. The same
// conditions hold as for comments_of(): it must be there, and it lives no longer than the result.
const FlacLayout& layout_of(const ReadResult& result) {
  const auto* layout = dynamic_cast<const FlacLayout*>(result.layout.get());
  EXPECT_NE(layout, nullptr);
  return *layout;
}

// The layout comes from the earlier read, the tags are those of the result as edited since, and
// the source is passed separately, so a test can also offer bytes other than those that were read.
Result<EditPlan> plan_for(const ReadResult& result, const Bytes& source,
                          const WriteOptions& options = {}) {
  SpanStream stream(source);
  return layout_of(result).plan_save({FileType::Flac, result.tags, stream, options});
}

// The saved bytes: the plan applied to a copy, which must equal the plan
// applied in place.
Bytes saved(const ReadResult& result, const Bytes& source) {
  // No plan means no bytes: the empty return keeps the code below from using a plan that does not
  // exist, and the caller's comparison then fails as well.
  auto plan = plan_for(result, source);
  EXPECT_TRUE(plan) << plan.error().text();
  if (!plan) return {};
  auto copy = apply_plan_to_bytes(source, *plan);
  EXPECT_TRUE(copy);
  // The in-place run works on its own copy of the source. It overwrites the bytes it reads from,
  // so a wrong order of moves would show as a difference from the plan applied to a separate
  // buffer.
  MemoryStream in_place(source);
  EXPECT_TRUE(apply_plan_in_place(in_place, *plan));
  EXPECT_EQ(in_place.bytes(), *copy);
  return *copy;
}

// A block as the tests compare them: its type, length, and whether it is flagged last.
struct BlockShape {
  uint8_t type;
  uint32_t length;
  // False by default, so the expected lists below name the flag only on their final entry.
  bool last = false;
  // Compares all three fields, so a flag on the wrong block fails a test even when types and
  // lengths agree.
  bool operator==(const BlockShape&) const = default;
};

// Found by GoogleTest when it prints a mismatch. The type is widened to int because a uint8_t
// would be printed as a character.
std::ostream& operator<<(std::ostream& out, const BlockShape& block) {
  return out << "{" << int{block.type} << ", " << block.length << (block.last ? ", last}" : "}");
}

// Goes through the reader again, so a comparison of shapes also proves that the written file can
// be read. After a failed read the list is empty, which matches no expected list here.
std::vector<BlockShape> shapes_of(const Bytes& file) {
  const ReadResult result = read_bytes(file);
  std::vector<BlockShape> shapes;
  if (!result.layout) return shapes;
  for (const FlacBlock& block : layout_of(result).blocks()) {
    shapes.push_back({block.type, block.length, block.last});
  }
  return shapes;
}

// The stored bytes of the block of `type` (the first such block after `skip` others).
Bytes block_bytes(const Bytes& file, uint8_t type, size_t skip = 0) {
  const ReadResult result = read_bytes(file);
  for (const FlacBlock& block : layout_of(result).blocks()) {
    // The count goes down only on blocks of the wanted type, because the type is tested first.
    // With skip 1 the first match takes it to 0 and the second match is returned.
    if (block.type != type || skip-- > 0) continue;
    // The block's offset is that of its 4-byte header, so the body starts 4 bytes later and runs
    // up to end().
    return {file.begin() + static_cast<std::ptrdiff_t>(block.offset + 4),
            file.begin() + static_cast<std::ptrdiff_t>(block.end())};
  }
  return {};
}

// Twelve bytes that differ from each other, so audio that was shifted or cut does not compare
// equal.
const Bytes kAudio = {0xFF, 0xF8, 0x69, 0x08, 1, 2, 3, 4, 5, 6, 7, 8};

bool ends_with_audio(const Bytes& file) {
  // The size is checked first, since the backward comparison would otherwise run past the start of
  // a shorter file.
  return file.size() >= kAudio.size() && std::equal(kAudio.rbegin(), kAudio.rend(), file.rbegin());
}

// The body is 18 bytes long, the size of one seek point in the FLAC format; the shapes below list
// it as {3, 18}.
BlockParts seektable() {
  Bytes body(18, 0);
  body[17] = 0x40;
  return {3, body};
}
// Four bytes of application ID and 21 of data, hence the length 25 in the shapes below.
BlockParts application() {
  return {2, bytes_of("tEsTsome application data")};
}
// FLAC defines no block type 9, so a save can only carry such a block along without understanding
// it.
BlockParts unknown_block() {
  return {9, {9, 8, 7}};
}
BlockParts bad_picture_block() {
  const Bytes whole = picture_bytes({});
  // The data is cut short.
  return {6, Bytes(whole.begin(), whole.end() - 2)};
}

TEST(FlacLayout, TheReaderRecordsEveryPartOfTheFile) {
  const Bytes id3 = id3v2_tag("x", 5);
  Bytes file = id3;
  append(file, id3v2_tag("second"));
  // Both ID3v2 tags take 27 bytes: 10 + 10 + 2 + 5 for the first and 10 + 10 + 7 for the second.
  // The marker is therefore at 54 and the first block header at 58.
  const size_t marker = file.size();
  append(file, flac_file({stream_info(), padding(10), comment_block(comment_bytes("v", {"A=b"})),
                          picture_block({}), bad_picture_block(), application()},
                         kAudio));
  ReadResult result = read_bytes(file);
  const FlacLayout& layout = layout_of(result);
  EXPECT_EQ(layout.leading_id3v2(), (ByteRange{0, marker}));  // the repeated tag too
  EXPECT_EQ(layout.marker_offset(), marker);
  EXPECT_EQ(layout.audio_offset(), file.size() - kAudio.size());
  const auto& blocks = layout.blocks();
  ASSERT_EQ(blocks.size(), 6u);
  // The roles depend on what was parsed, not on the type alone: the picture block that is cut
  // short has type 6 but counts as Other, like padding and application data.
  const std::vector<FlacBlockRole> roles{FlacBlockRole::Other,   FlacBlockRole::Other,
                                         FlacBlockRole::Comment, FlacBlockRole::Picture,
                                         FlacBlockRole::Other,   FlacBlockRole::Other};
  // Walks the blocks end to end: each must start where the one before it ended, and the last must
  // end where the audio starts, so no byte of the metadata goes unrecorded.
  uint64_t offset = marker + 4;
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i].offset, offset) << i;
    EXPECT_EQ(blocks[i].role, roles[i]) << i;
    offset = blocks[i].end();
  }
  EXPECT_EQ(offset, layout.audio_offset());
  EXPECT_EQ(comments_of(result).picture_home(), PictureHome::Blocks);
}

// Content a rewrite could normalise must not cause one: a field without an equals sign, a picture
// that does not parse, a picture held in a comment field, and files that have no comment block.
TEST(FlacLayout, ASaveWithoutChangesPlansNothing) {
  const Bytes files[] = {
      flac_file({stream_info(), comment_block(comment_bytes("v", {"TITLE=a", "NOEQUALS"})),
                 picture_block({}), bad_picture_block(), seektable(), padding(100)}),
      flac_file({stream_info(), comment_block(comment_bytes("v", {picture_field({})}))}),
      flac_file({stream_info(), picture_block({})}),
      flac_file({stream_info()}),
  };
  for (const Bytes& file : files) {
    const ReadResult result = read_bytes(file);
    auto plan = plan_for(result, file);
    ASSERT_TRUE(plan) << plan.error().text();
    EXPECT_TRUE(plan->empty());
  }
}

TEST(FlacLayout, AChangeThatFitsThePaddingWritesOnlyTheMetadata) {
  const Bytes file = flac_file(
      {stream_info(), comment_block(comment_bytes("v", {"TITLE=old"})), seektable(), padding(200)},
      kAudio);
  ReadResult result = read_bytes(file);
  // The audio starts at 294 here: 4 for the marker, then 38, 26, 22 and 204 for the blocks with
  // their headers. It is taken before the edit and serves as the limit for every write.
  const uint64_t audio_offset = layout_of(result).audio_offset();
  comments_of(result).insert_item(text_item(ItemKey::TrackTitle, "a longer title"));
  auto plan = plan_for(result, file);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->result_size(), file.size());
  // Equal sizes alone would not prove that the audio stays untouched, so each splice must also end
  // at or before the first audio byte.
  for (const Splice& splice : plan->splices) EXPECT_LE(splice.range.end(), audio_offset);

  MemoryStream memory(file);
  // Counts what the in-place run really writes, as opposed to what the plan announces: something
  // must be written, less than the whole metadata, and nothing past the audio offset.
  CountingStream counting(memory);
  ASSERT_TRUE(apply_plan_in_place(counting, *plan));
  EXPECT_LE(counting.written_end(), audio_offset);
  EXPECT_GT(counting.bytes_written(), 0u);
  EXPECT_LT(counting.bytes_written(), audio_offset);

  const Bytes& out = memory.bytes();
  EXPECT_TRUE(ends_with_audio(out));
  const uint32_t grown = 11;  // "TITLE=a longer title" in place of "TITLE=old"
  EXPECT_EQ(shapes_of(out),
            (std::vector<BlockShape>{{0, 34}, {4, 22 + grown}, {3, 18}, {1, 200 - grown, true}}));
  // The seek table lies between the comment and the padding, so the growth of 11 moves it 11 bytes
  // towards the audio; its body must survive the move.
  EXPECT_EQ(block_bytes(out, 3), seektable().body);
  ReadResult reread = read_bytes(out);
  EXPECT_EQ(summary_of(comments_of(reread).to_generic()),
            std::vector<std::string>{"TrackTitle=a longer title"});
}

TEST(FlacLayout, PaddingIsReusedOnlyWhenARoomForItsHeaderRemains) {
  // The body is 21 bytes: vendor 4 + 1, count 4, and the field 4 + 8. The expected comment lengths
  // below all follow from it, for example 19 for an empty title.
  const Bytes comment = comment_bytes("v", {"TITLE=ab"});
  struct Case {
    std::string what;
    size_t padding;
    std::string title;
    std::vector<BlockShape> expected;
    // The new file size minus the old one; 0 means that the audio stayed where it was.
    int64_t size_change;
  };
  // The room a comment can grow into is the padding plus its 4-byte header. With an empty padding
  // block, growth by 4 uses that header up and the block goes; growth by 1 would leave 3 bytes,
  // too few for a header, so the file grows instead. In the first case growth by 100 exceeds 10 +
  // 4, and the old 10 bytes give way to 1024.
  const Case cases[] = {
      {"growth past the padding adds 1024 bytes of new padding",
       10,
       "ab" + std::string(100, 'c'),
       {{0, 34}, {4, 121}, {1, 1024, true}},
       100 + 1024 - 10},
      {"growth into the whole padding, header included, needs none",
       0,
       "abcdef",
       {{0, 34}, {4, 25, true}},
       0},
      {"growth that would leave less than a header is growth past it",
       0,
       "abc",
       {{0, 34}, {4, 22}, {1, 1024, true}},
       1 + 1024},
      {"shrinking turns the freed bytes into padding",
       10,
       "",
       {{0, 34}, {4, 19}, {1, 12, true}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes file =
        flac_file({stream_info(), comment_block(comment), padding(c.padding)}, kAudio);
    ReadResult result = read_bytes(file);
    comments_of(result).insert_item(text_item(ItemKey::TrackTitle, c.title));
    const Bytes out = saved(result, file);
    EXPECT_EQ(shapes_of(out), c.expected);
    EXPECT_EQ(static_cast<int64_t>(out.size()) - static_cast<int64_t>(file.size()), c.size_change);
    EXPECT_TRUE(ends_with_audio(out));
  }
}

// The removed field took 4 + 508 = 512 bytes. With no padding block to enlarge, a new one fills
// the gap: 4 bytes of header and 508 of body, so neither the file size nor the audio offset
// changes.
TEST(FlacLayout, ShrinkingAFileWithoutPaddingKeepsTheAudioInPlace) {
  const Bytes file = flac_file(
      {stream_info(), comment_block(comment_bytes("v", {"COMMENT=" + std::string(500, 'x')})),
       seektable()},
      kAudio);
  ReadResult result = read_bytes(file);
  comments_of(result).remove_items(ItemKey::Comment);
  const Bytes out = saved(result, file);
  EXPECT_EQ(out.size(), file.size());
  EXPECT_EQ(shapes_of(out), (std::vector<BlockShape>{{0, 34}, {4, 9}, {3, 18}, {1, 508, true}}));
}

TEST(FlacLayout, BlocksTheTagDoesNotHoldAreKeptByteForByteInTheirOrder) {
  PictureParts front;
  front.data = {1, 2, 3};
  // Padding comes early and the tag's blocks are mixed with others, so the expected shapes show
  // both the order kept and the padding gathered at the end.
  const Bytes file = flac_file({stream_info(),
                                padding(50),
                                application(),
                                comment_block(comment_bytes("v", {"TITLE=t"})),
                                unknown_block(),
                                picture_block(front),
                                bad_picture_block(),
                                seektable(),
                                {5, Bytes(40, 0x5C)}},
                               kAudio);
  // Without a picture edit the picture block keeps its place too.
  {
    ReadResult result = read_bytes(file);
    // "GENRE=g" adds 4 + 7 = 11 bytes, which takes the comment from 20 to 31 and the padding from
    // 50 to 39.
    comments_of(result).insert_item(text_item(ItemKey::Genre, "g"));
    const Bytes out = saved(result, file);
    EXPECT_EQ(shapes_of(out), (std::vector<BlockShape>{{0, 34},
                                                       {2, 25},
                                                       {4, 31},
                                                       {9, 3},
                                                       {6, 49},
                                                       {6, 48},
                                                       {3, 18},
                                                       {5, 40},
                                                       {1, 50 - 11, true}}));
    // Type 6 is left out because the file has two such blocks; they are compared one by one after
    // the loop.
    for (const uint8_t type : {0, 2, 9, 3, 5}) {
      EXPECT_EQ(block_bytes(out, type), block_bytes(file, type)) << int{type};
    }
    EXPECT_EQ(block_bytes(out, 6, 0), block_bytes(file, 6, 0));
    EXPECT_EQ(block_bytes(out, 6, 1), block_bytes(file, 6, 1));
  }
  // With one, the tag's pictures follow its comment block, and the picture
  // block that did not parse stays where it was.
  {
    ReadResult result = read_bytes(file);
    Picture back;
    back.type_code = 4;
    back.data = {9};
    // The new picture has a body of 33 bytes and needs a header too, so the padding shrinks by 37,
    // from 50 to 13, and the file keeps its size.
    comments_of(result).add_picture(back, PicturePlace::Last);
    const Bytes out = saved(result, file);
    EXPECT_EQ(shapes_of(out), (std::vector<BlockShape>{{0, 34},
                                                       {2, 25},
                                                       {4, 20},
                                                       {6, 49},
                                                       {6, 33},
                                                       {9, 3},
                                                       {6, 48},
                                                       {3, 18},
                                                       {5, 40},
                                                       {1, 50 - 33 - 4, true}}));
    EXPECT_EQ(block_bytes(out, 6, 0), block_bytes(file, 6, 0));
    // The unparsed picture is the second block of type 6 in the source but the third in the
    // output, since the added picture now comes before it.
    EXPECT_EQ(block_bytes(out, 6, 2), block_bytes(file, 6, 1));
    EXPECT_EQ(out.size(), file.size());
  }
}

TEST(FlacLayout, APictureEditKeepsThePicturesOfTheCommentFields) {
  PictureParts in_field;
  in_field.type = 4;
  in_field.description = "back";
  in_field.data = {4};
  PictureParts in_block;
  in_block.type = 8;
  in_block.data = {8};
  const Bytes file = flac_file(
      {stream_info(),
       comment_block(comment_bytes(
           "v", {"TITLE=t", picture_field(in_field), "COVERART=AQI=", "COVERARTMIME=image/gif"})),
       picture_block(in_block)},
      kAudio);

  // A title edit keeps the picture fields as they are.
  {
    ReadResult result = read_bytes(file);
    comments_of(result).insert_item(text_item(ItemKey::TrackTitle, "u"));
    const Bytes out = saved(result, file);
    ReadResult reread = read_bytes(out);
    // The title is replaced, not added, so four fields remain: the title, the picture field,
    // COVERART and COVERARTMIME.
    EXPECT_EQ(comments_of(reread).fields().size(), 4u);
    EXPECT_EQ(block_bytes(out, 6), block_bytes(file, 6));
  }
  // So does a picture edit: the new picture goes first among the blocks.
  ReadResult result = read_bytes(file);
  // Three pictures, those of the comment fields first: the picture field, the COVERART pair, then
  // the picture block. It is taken before the edit, as the reference for the order after it.
  const std::vector<Picture> before = comments_of(result).to_generic().pictures;
  Picture front;
  front.type_code = 3;
  front.data = {3};
  comments_of(result).add_picture(front, PicturePlace::First);
  const Bytes out = saved(result, file);
  ReadResult reread = read_bytes(out);
  const VorbisComments& written = comments_of(reread);
  // The comment block must come out byte for byte the same, although the edited view also contains
  // the pictures stored in its fields.
  EXPECT_EQ(block_bytes(out, 4), block_bytes(file, 4));
  EXPECT_EQ(block_bytes(out, 6, 1), block_bytes(file, 6, 0));
  ASSERT_EQ(written.block_pictures().size(), 2u);
  ASSERT_EQ(before.size(), 3u);
  // First means first among the blocks: the new picture stands after the two from the fields and
  // before the old block picture.
  EXPECT_EQ(written.to_generic().pictures,
            (std::vector<Picture>{before[0], before[1], front, before[2]}));
}

TEST(FlacLayout, AnEmptiedTagKeepsTheVendorInACommentBlockOnlyWhereThereWasOne) {
  const Bytes tagged =
      flac_file({stream_info(), seektable(),
                 comment_block(comment_bytes("reference libFLAC", {"TITLE=t"})), picture_block({})},
                kAudio);
  const Bytes pictures_only = flac_file({stream_info(), picture_block({})}, kAudio);
  const struct {
    std::string what;
    // Refers to the files declared above, which outlive the table.
    const Bytes& file;
    std::vector<BlockShape> expected;
  } cases[] = {
      {"a comment block", tagged, {{0, 34}, {3, 18}, {4, 25}, {1, 61, true}}},
      {"only a picture block", pictures_only, {{0, 34}, {1, 50, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReadResult result = read_bytes(c.file);
    // The inserted model is new and was given no vendor here, so the vendor found after the save
    // can only come from what the file held.
    ASSERT_TRUE(result.insert(std::make_unique<VorbisComments>()));
    const Bytes out = saved(result, c.file);
    EXPECT_EQ(shapes_of(out), c.expected);
    EXPECT_TRUE(ends_with_audio(out));
    ReadResult reread = read_bytes(out);
    // Only the file that had a comment block expects more than three blocks, so the length of the
    // list tells the two cases apart.
    if (c.expected.size() > 3) {
      EXPECT_EQ(comments_of(reread).vendor(), "reference libFLAC");
      EXPECT_TRUE(comments_of(reread).is_empty());
    } else {
      EXPECT_EQ(reread.find(TagFormat::VorbisComments), nullptr);
    }
  }
}

// The block needs 4 + 19 bytes and there is no padding to take them from, so the audio moves and
// 1024 bytes of padding are added. The 19 are an empty vendor (4), the count (4) and the field (4
// + 7).
TEST(FlacLayout, ATagForAFileWithoutOneGetsACommentBlockAfterStreamInfo) {
  const Bytes file = flac_file({stream_info(), seektable()}, kAudio);
  ReadResult result = read_bytes(file);
  ASSERT_TRUE(result.tags.empty());
  auto tag = std::make_unique<VorbisComments>();
  tag->insert_item(text_item(ItemKey::TrackTitle, "t"));
  ASSERT_TRUE(result.insert(std::move(tag)));
  const Bytes out = saved(result, file);
  EXPECT_EQ(shapes_of(out), (std::vector<BlockShape>{{0, 34}, {4, 19}, {3, 18}, {1, 1024, true}}));
  EXPECT_EQ(block_bytes(out, 4), comment_bytes("", {"TITLE=t"}));
}

// The extra byte lies behind the last field, where the comment structure does not account for it.
// Rewriting the block from the fields alone would drop it.
TEST(FlacLayout, TrailingBytesOfTheCommentBlockAreWrittenBack) {
  Bytes comment = comment_bytes("v", {"TITLE=a"});
  comment.push_back(0x01);
  const Bytes file = flac_file({stream_info(), comment_block(comment)}, kAudio);
  ReadResult result = read_bytes(file);
  comments_of(result).insert_item(text_item(ItemKey::TrackTitle, "b"));
  Bytes expected = comment_bytes("v", {"TITLE=b"});
  expected.push_back(0x01);
  EXPECT_EQ(block_bytes(saved(result, file), 4), expected);
}

TEST(FlacLayout, BlocksPastTheLengthFieldAreRefusedBeforeAnythingIsWritten) {
  const Bytes file = flac_file({stream_info(), comment_block(comment_bytes("v", {}))}, kAudio);
  // The size of a picture block with no data; what is left up to the limit is the largest picture
  // that fits.
  const uint64_t picture_overhead = flac_picture_size({});
  const struct {
    std::string what;
    size_t picture_data;  // 0: no picture
    // The length of the comment's value, 0 for none. The value can take the limit less 21, the sum
    // spelled out in the table below.
    size_t field_value;
    bool fits;
  } cases[] = {
      {"a picture block of 16 MiB - 1", kMaxFlacBlockLength - picture_overhead, 0, true},
      {"a picture block one byte larger", kMaxFlacBlockLength - picture_overhead + 1, 0, false},
      // vendor (4 + 1), count (4), length (4) and "COMMENT="
      {"a comment block of 16 MiB - 1", 0, kMaxFlacBlockLength - 21, true},
      {"a comment block one byte larger", 0, kMaxFlacBlockLength - 20, false},
  };
  // The limit comes from the 24-bit length in a block header. One byte more would not fit the
  // field, so planning itself must fail, before there is a plan to apply.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReadResult result = read_bytes(file);
    if (c.picture_data) {
      Picture picture;
      picture.data = std::vector<uint8_t>(c.picture_data, 0);
      comments_of(result).add_picture(std::move(picture), PicturePlace::Last);
    }
    if (c.field_value) {
      comments_of(result).append_item(text_item(ItemKey::Comment, std::string(c.field_value, 'x')));
    }
    auto plan = plan_for(result, file);
    if (c.fits) {
      ASSERT_TRUE(plan) << plan.error().text();
      ASSERT_TRUE(apply_plan_to_bytes(file, *plan));
    } else {
      ASSERT_FALSE(plan);
      EXPECT_EQ(plan.error().text(), "Attempted to read/write an abnormally large amount of data");
    }
  }
}

// An ID3v2 tag model that holds nothing, as a save finds one that was
// emptied (the ID3v2 model's own emptiness is its writer's business).
class EmptyId3v2 final : public NativeTag {
 public:
  TagFormat format() const noexcept override { return TagFormat::Id3v2; }
  GenericTag to_generic() const override { return {}; }
  // Reports emptiness whatever the file holds, so a save sees an emptied tag in place of the
  // stored one.
  bool is_empty() const noexcept override { return true; }
};

// The comments as a write finds them: created empty when the file has none.
VorbisComments& primary_of(ReadResult& result) {
  if (!result.find(TagFormat::VorbisComments)) {
    result.insert(std::make_unique<VorbisComments>());
  }
  return comments_of(result);
}

// A leading ID3v2 tag with frames, and the tags repeated behind it, keep
// their bytes through every save: the blocks behind them are saved as in a
// file without them, also when the audio moves or a comment block is added.
TEST(FlacLayout, ALeadingId3v2TagWithFramesKeepsItsBytesAndTheBlocksSaveAsWithoutIt) {
  Bytes leading = id3v2_tag("ID3 title", 20);
  append(leading, id3v2_tag("repeat"));
  struct Case {
    const char* name;
    Bytes flac;
    // A plain function pointer, so the same edit runs on the file with the ID3v2 tags and on the
    // one without them.
    void (*edit)(ReadResult&);
  };

  const Case cases[] = {
      {"a write that fits the padding",
       flac_file({stream_info(), comment_block(comment_bytes("v", {"TITLE=t"})), padding(64)},
                 kAudio),
       [](ReadResult& r) { comments_of(r).insert_item(text_item(ItemKey::Genre, "g")); }},
      {"a write that moves the audio",
       flac_file({stream_info(), comment_block(comment_bytes("v", {"TITLE=t"}))}, kAudio),
       [](ReadResult& r) { comments_of(r).insert_item(text_item(ItemKey::Genre, "g")); }},
      {"a clear",
       flac_file({stream_info(), comment_block(comment_bytes("v", {"TITLE=t"}))}, kAudio),
       [](ReadResult& r) { r.insert(std::make_unique<VorbisComments>()); }},
      {"a comment block added", flac_file({stream_info(), padding(8)}, kAudio),
       [](ReadResult& r) { primary_of(r).insert_item(text_item(ItemKey::TrackTitle, "new")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = leading;
    append(file, c.flac);
    ReadResult with_id3v2 = read_bytes(file);
    ReadResult without = read_bytes(c.flac);
    ASSERT_NE(with_id3v2.find(TagFormat::Id3v2), nullptr);
    ASSERT_EQ(layout_of(with_id3v2).leading_id3v2(), (ByteRange{0, leading.size()}));
    c.edit(with_id3v2);
    c.edit(without);
    // The expected file is the leading bytes followed by the save of the bare FLAC part. Blocks
    // and audio must come out the same at either offset, and saved() checks the in-place run for
    // both.
    Bytes expected = leading;
    append(expected, saved(without, c.flac));
    EXPECT_EQ(saved(with_id3v2, file), expected);
  }
}

TEST(FlacLayout, AnEmptyLeadingId3v2TagGoesWithTheTagsBehindItAndNoneIsAdded) {
  const Bytes flac =
      flac_file({stream_info(), comment_block(comment_bytes("v", {"TITLE=t"}))}, kAudio);
  Bytes file = id3v2_tag("ID3 title", 20);
  append(file, id3v2_tag("repeat"));
  append(file, flac);
  ReadResult result = read_bytes(file);
  ASSERT_EQ(result.tags.size(), 2u);
  ASSERT_EQ(result.tags[0]->format(), TagFormat::Id3v2);
  // Takes the place of the parsed tag while the layout still records the range of both stored
  // tags, which is what the save has to remove.
  result.tags[0] = std::make_unique<EmptyId3v2>();
  // The repeated tag goes with the first: kept, it would be read as the tag.
  EXPECT_EQ(saved(result, file), flac);

  // A tag the file does not hold is not made up: a save keeps the stored
  // bytes of an ID3v2 tag here, and there are none.
  ReadResult bare = read_bytes(flac);
  ASSERT_EQ(bare.find(TagFormat::Id3v2), nullptr);
  ASSERT_TRUE(bare.insert(std::make_unique<EmptyId3v2>()));
  EXPECT_EQ(saved(bare, flac), flac);
  // The same format, but now with a frame in it. The file has no stored bytes for this tag, so the
  // plan must be refused rather than lose the frame silently.
  bare.tags.back() = read_bytes(file).take(TagFormat::Id3v2);
  auto refused = plan_for(bare, flac);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "Flac: cannot add a tag of a secondary format");
}

// An ID3v2 tag with no frames: a header and `padding` zero bytes.
Bytes empty_id3v2_tag(size_t padding) {
  Bytes out = bytes_of("ID3");
  for (const size_t byte : {4u, 0u, 0u, 0u, 0u, 0u, 0u}) out.push_back(static_cast<uint8_t>(byte));
  // Only the last of the four size bytes is set, and each holds 7 bits, so the padding must not
  // exceed 127. This has to come before the resize, while that byte is still the last one.
  out.back() = static_cast<uint8_t>(padding);
  out.resize(out.size() + padding, 0);
  return out;
}

// Reading skips the tags behind the first by the size in their headers,
// also those whose version or flags the ID3v2 reader refuses; a save that
// removes the empty first tag must not leave one of them first, where it
// would fail every later read.
TEST(FlacLayout, RepeatedTagsTheId3v2ReaderRefusesGoWithAnEmptyFirstTag) {
  struct Case {
    const char* name;
    uint8_t major;
    uint8_t flags;
  };
  const std::vector<Case> cases{
      {"version 5", 5, 0},
      {"version 59", 59, 0},
      {"compressed ID3v2.2", 2, 0x40},
      {"an extended header that does not fit", 4, 0x40},  // "TIT2" read as its size
  };
  const Bytes flac =
      flac_file({stream_info(), comment_block(comment_bytes("v", {"TITLE=t"}))}, kAudio);
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    Bytes repeated = id3v2_tag("repeat");
    // Byte 3 of the header is the major version and byte 5 the flags. The size bytes stay as they
    // were, so the tag can still be skipped.
    repeated[3] = each.major;
    repeated[5] = each.flags;
    Bytes alone = repeated;
    append(alone, flac);
    SpanStream alone_stream(alone);
    // Makes sure the case is a real one: put first in a file, this tag must make the read fail.
    ASSERT_FALSE(read_flac_file(alone_stream, {})) << "the reader takes it first";

    Bytes file = empty_id3v2_tag(8);
    append(file, repeated);
    append(file, flac);
    // Clearing frees bytes and adding a genre needs more, so the leading tags are removed both
    // with shrinking and with growing blocks.
    for (const bool clear : {false, true}) {
      SCOPED_TRACE(clear ? "clear" : "write");
      ReadResult result = read_bytes(file);
      ASSERT_EQ(result.tags.size(), 2u);
      ASSERT_TRUE(result.tags[0]->is_empty());
      EXPECT_EQ(layout_of(result).marker_offset(), file.size() - flac.size());
      if (clear) {
        comments_of(result).remove_items(ItemKey::TrackTitle);
      } else {
        comments_of(result).insert_item(text_item(ItemKey::Genre, "g"));
      }
      const Bytes out = saved(result, file);
      ASSERT_GE(out.size(), 4u);
      // The marker must be the very first thing in the output: neither the empty tag nor the
      // repeated one may remain.
      EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), bytes_of("fLaC"));
      SpanStream stream(out);
      auto reread = read_flac_file(stream, {});
      ASSERT_TRUE(reread) << reread.error().text();
      EXPECT_EQ(reread->find(TagFormat::Id3v2), nullptr);
      // Everything from the audio offset to the end must be just the audio, with no bytes left
      // over from the removed tags.
      EXPECT_EQ(out.size() - layout_of(*reread).audio_offset(), kAudio.size());
    }
  }
}

TEST(FlacLayout, ASourceThatIsNotTheFileReadIsRefused) {
  const Bytes file = flac_file({stream_info(), comment_block(comment_bytes("v", {}))}, kAudio);
  const ReadResult result = read_bytes(file);
  Bytes shifted(3, 0);
  append(shifted, file);
  const Bytes cut(file.begin(), file.begin() + 20);
  // One source has the marker 3 bytes later than recorded; the other ends after 20 bytes, inside
  // STREAMINFO. Both are refused although the tags are unchanged, so even a save with nothing to
  // write checks its source.
  for (const Bytes& other : {shifted, cut}) {
    auto plan = plan_for(result, other);
    ASSERT_FALSE(plan);
    EXPECT_EQ(plan.error().kind(), ErrorKind::EncodeFailed);
  }
}

}  // namespace
}  // namespace tagsmith::engine
