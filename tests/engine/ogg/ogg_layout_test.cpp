// The Ogg layout's plans on streams built page by page: the cases no encoder
// writes (packets sharing the last header page, headers interleaved with
// another stream, a stream of headers only), the streams a save refuses,
// and failing reads while planning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/edit/apply_plan.h"
#include "engine/io/memory_stream.h"
#include "engine/ogg/ogg_file.h"
#include "engine/ogg/ogg_layout.h"
#include "engine/vorbis/vorbis_comments.h"
#include "ogg/ogg_builder.h"
#include "ogg/ogg_structure.h"
#include "support/counting_stream.h"
#include "support/fixtures.h"

namespace tagsmith::engine {
namespace {

using namespace testing;

using Reader = Result<ReadResult> (*)(ByteStream&, const ReadOptions&);

// The serial number of the stream under test. Other streams in these tests use a different one, so
// the parsed output can be looked up by serial.
constexpr uint32_t kSerial = 0x1234;

// A stand-alone setup packet: the type byte 5 and "vorbis", then a counting pattern up to the size
// asked for. The length 7 is given explicitly to the string view. At the default 3000 bytes the
// packet takes 12 segments, 11 of 255 bytes and one of 195. A size below 7 still gives the 7 bytes
// of the prefix.
Bytes vorbis_setup(size_t size = 3000) {
  Bytes out = bytes_of(std::string_view("\x05vorbis", 7));
  for (size_t i = out.size(); i < size; ++i) out.push_back(static_cast<uint8_t>(i));
  return out;
}

// Size and fill byte both depend on the index, so a lost, doubled or swapped packet shows up in a
// comparison. Up to index 104 the packet is at most 254 bytes long and needs a single lacing
// value, which audio_pages relies on.
Bytes audio_packet(size_t i) {
  return Bytes(150 + i, static_cast<uint8_t>(0xA0 + i));
}

// Audio pages after the headers: two packets a page, granule positions
// counting up.
std::vector<PageParts> audio_pages(uint32_t first_sequence, size_t count,
                                   uint8_t last_type = 0x04) {
  std::vector<PageParts> pages;
  for (size_t i = 0; i < count; ++i) {
    PageParts page{0, kSerial, first_sequence + static_cast<uint32_t>(i), 960 * (i + 1), {}, {}};
    // Page i holds packets 2i and 2i + 1, so page 3 holds packets 6 and 7, of 156 and 157 bytes.
    for (const size_t k : {2 * i, 2 * i + 1}) {
      const Bytes packet = audio_packet(k);
      // One lacing value below 255 ends the packet. A packet of 255 bytes or more would need
      // several values, and the cast would cut its size.
      page.lacing.push_back(static_cast<uint8_t>(packet.size()));
      append(page.body, packet);
    }
    // Only the last page gets the closing type, by default the end-of-stream flag 0x04.
    if (i + 1 == count) page.header_type = last_type;
    pages.push_back(page);
  }
  return pages;
}

// The stream lives only as long as this call, so planning a save later needs a source of its own,
// which plan_for takes as a parameter.
Result<ReadResult> read_with(Reader reader, const Bytes& file, const ReadOptions& options = {}) {
  SpanStream stream(file);
  return reader(stream, options);
}

// Plans against a source passed in by the caller. That lets a test plan over changed bytes or over
// a stream whose reads fail, while the result comes from an earlier good read.
Result<EditPlan> plan_for(const ReadResult& result, ByteStream& source) {
  return result.layout->plan_save({result.file_type, result.tags, source, {}});
}

// Plans the save and applies it to the same bytes, giving the complete new file. An error from
// planning is handed on unchanged, so callers can check its text or kind.
Result<Bytes> saved(const ReadResult& result, const Bytes& file) {
  SpanStream source(file);
  auto plan = plan_for(result, source);
  if (!plan) return unexpected(std::move(plan).error());
  return apply_plan_to_bytes(file, *plan);
}

// The at() call throws when the read gave no tag, so a test fails there and does not edit through
// a bad reference.
NativeTag& tag_of(ReadResult& result) {
  return *result.tags.at(0);
}

// What the readers record of real files: the header pages, where the
// comment packet lies in them, the page after them and the other streams.
TEST(OggLayout, TheReadersRecordTheHeaderPagesAndWhereTheCommentPacketLies) {
  struct Page {
    uint64_t offset;
    uint64_t size;
    uint8_t header_type;
    uint64_t granule;
    size_t segments;
    // Lets the test compare whole vectors of pages in one expectation.
    bool operator==(const Page&) const = default;
  };
  struct Case {
    std::string file;
    Reader reader;
    std::vector<Page> pages;
    // A position is a page index into the header pages, then a segment index in that page. The end
    // is exclusive: in the Opus file the comment fills segments 0 to 3 of page 1, so it ends at
    // {1, 4}.
    OggSegmentPosition comment_begin;
    OggSegmentPosition comment_end;
    std::vector<uint32_t> other_serials;
  };
  // The first file shows a comment over two pages: 16 segments on page 1 and 12 on page 2, hence
  // the end {2, 12}. Page 1 has 27 header bytes, 16 lacing values and 16 * 255 body bytes, which
  // makes 4123. In the second file the recorded pages jump from offset 58 to 116, because the
  // other stream's page between them is not recorded as a header page.
  const Case cases[] = {
      {"ogg/comment-across-pages.ogg",
       read_ogg_vorbis_file,
       {{0, 58, 2, 0, 1}, {58, 4123, 0, ~uint64_t{0}, 16}, {4181, 5560, 1, 0, 22}},
       {1, 0},
       {2, 12},
       {}},
      {"ogg/two-streams-grouped.ogg",
       read_ogg_vorbis_file,
       {{0, 58, 2, 0, 1}, {116, 3472, 0, 0, 15}},
       {1, 0},
       {1, 1},
       {1}},
      {"opus/tags-and-pictures.opus",
       read_opus_file,
       {{0, 47, 2, 0, 1}, {47, 959, 0, 0, 4}},
       {1, 0},
       {1, 4},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto result = read_with(c.reader, fixture_bytes(c.file));
    ASSERT_TRUE(result);
    // The cast to a reference throws if the reader gave another kind of layout, so the checks
    // below cannot run on the wrong type.
    const auto& layout = dynamic_cast<const OggLayout&>(*result->layout);
    const OggHeaders& headers = layout.headers();
    std::vector<Page> pages;
    for (const OggPageRecord& page : headers.pages) {
      pages.push_back(
          {page.offset, page.size, page.header_type, page.granule_position, page.segments.size()});
    }
    EXPECT_EQ(pages, c.pages);
    EXPECT_EQ(headers.serial, c.file == "ogg/two-streams-grouped.ogg" ? 0u : 1u);
    EXPECT_EQ(headers.comment_begin, c.comment_begin);
    EXPECT_EQ(headers.comment_end, c.comment_end);
    // The first byte after the last header page, for the Opus file 47 + 959 = 1006.
    EXPECT_EQ(headers.following_offset(), c.pages.back().offset + c.pages.back().size);
    EXPECT_EQ(headers.other_serials, c.other_serials);
    // None of these files has a packet after the headers on the last header page. That case is
    // built by hand in the next test.
    EXPECT_TRUE(headers.rest_segments.empty());
    // Of the two formats in this table, only Vorbis has a setup header to keep.
    EXPECT_EQ(headers.setup.empty(), c.reader != read_ogg_vorbis_file);
    EXPECT_FALSE(layout.refusal());
  }
}

// A Vorbis stream whose first audio packets share the page the setup header
// ends on, and a Speex stream whose extra header shares the comment's page:
// they come after the headers on a page of their own, with the granule
// position of the page they were on.
TEST(OggLayout, PacketsThatSharedTheLastHeaderPageGetAPageOfTheirOwn) {
  struct Case {
    std::string name;
    Reader reader;
    std::vector<Bytes> packets;  // the header packets, then the packets that share their page
    // Counts the leading entries of packets that are headers. The entries after them are the ones
    // that must move to a page of their own.
    size_t header_packets;
  };
  const Case cases[] = {
      {"Vorbis",
       read_ogg_vorbis_file,
       {vorbis_identification(), vorbis_comment_packet(comment_bytes("v", {"TITLE=a"})),
        vorbis_setup(), audio_packet(90), audio_packet(91)},
       3},
      {"Speex",
       read_speex_file,
       {speex_header(), comment_bytes("v", {"TITLE=a"}), bytes_of("an extra header")},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first header packet stands alone on its page, and the remaining packets are packed
    // together from sequence number 1. They fit on one page: the Vorbis case takes 12 segments for
    // the setup header and one for each of the other three packets.
    std::vector<PageParts> pages = paginate({c.packets[0]});
    auto shared = paginate({c.packets.begin() + 1, c.packets.end()}, {kSerial, 1, 255, false});
    // This page is the stream's second, so it must not carry the flag that begins a stream.
    shared.front().header_type = 0;
    // A value no other page here has, so the page it ends up on can be recognised in the output.
    shared.front().granule = 4321;
    pages.insert(pages.end(), shared.begin(), shared.end());
    // Sequence 2 follows the two pages built above. A gap would read as a missing page.
    const auto audio = audio_pages(2, 3);
    pages.insert(pages.end(), audio.begin(), audio.end());
    const Bytes file = concatenate(pages);

    auto result = read_with(c.reader, file);
    ASSERT_TRUE(result) << result.error().text();
    // Changes the comment packet, so the save has to lay out the header pages again.
    tag_of(*result).insert_item(text_item(ItemKey::TrackTitle, "A longer title"));
    auto out = saved(*result, file);
    ASSERT_TRUE(out) << out.error().text();

    const ParsedOgg before = parse_ogg(file);
    const ParsedOgg after = parse_ogg(*out);
    // The parser must have consumed the output to its last byte. Otherwise stray bytes at the end
    // would go unnoticed by the checks below.
    ASSERT_EQ(after.parsed_bytes, out->size());
    const StreamPackets& stream = after.streams.at(kSerial);
    const StreamPackets& was = before.streams.at(kSerial);
    ASSERT_EQ(stream.packets.size(), was.packets.size());
    for (size_t i = 0; i < stream.packets.size(); ++i) {
      // Packet 1 is the comment packet, the only one the edit may change.
      if (i != 1) {
        EXPECT_EQ(stream.packets[i], was.packets[i]) << "packet " << i;
      }
    }
    ASSERT_EQ(stream.pages.size(), was.pages.size() + 1);
    // The page on which the last header packet ends. The page right after it must start with the
    // packets that used to share it.
    const ParsedPage& last_header = stream.pages[stream.end_page[c.header_packets - 1]];
    const ParsedPage& own = stream.pages[stream.end_page[c.header_packets - 1] + 1];
    EXPECT_EQ(last_header.granule, 0u);
    EXPECT_EQ(own.granule, 4321u);
    EXPECT_FALSE(own.continued());
    // The moved packets are 240 and 241 bytes in the Vorbis case and 15 in the Speex case. Each
    // fits one segment, so the segment count equals the packet count.
    EXPECT_EQ(own.segments.size(), c.packets.size() - c.header_packets);
    for (size_t i = 0; i < stream.pages.size(); ++i) {
      EXPECT_TRUE(stream.pages[i].checksum_ok);
      EXPECT_EQ(stream.pages[i].sequence, i);
      // The extra page pushes the later pages back by one, so output page 3 is compared with input
      // page 2. Their sequence numbers move, but their granule positions must not.
      if (i > own.sequence) {
        EXPECT_EQ(stream.pages[i].granule, was.pages[i - 1].granule);
      }
    }
  }
}

// Another stream's pages among the header pages stay, in their order; the
// header pages that grow or shrink take and leave places among them.
TEST(OggLayout, AnotherStreamsPagesAmongTheHeadersStayAsTheyAre) {
  // About 785 segments, and a page holds at most 255, so this comment takes four pages where the
  // short one takes one.
  const Bytes big = comment_bytes("v", {"TITLE=" + std::string(200000, 't')});
  for (const bool grow : {true, false}) {
    SCOPED_TRACE(grow ? "more pages" : "fewer pages");
    // The file starts with the opposite of what the edit writes: a short comment that grows, or a
    // long one that shrinks.
    const Bytes comment = grow ? comment_bytes("v", {"TITLE=a"}) : big;
    const auto ours = paginate({vorbis_identification(), vorbis_comment_packet(comment)},
                               {kSerial, 0, 255, true});
    auto setup_pages = paginate({vorbis_setup()}, {kSerial, ours.back().sequence + 1, 255, true});
    // The setup pages come from a separate call and continue the same stream, so the first of them
    // must not begin a stream again.
    setup_pages.front().header_type = 0;
    // The second stream opens right after our first page, which keeps the pages that begin a
    // stream together at the front.
    std::vector<PageParts> pages{ours[0], {kBeginsStream, 0x7777, 0, 0, {5}, bytes_of("other")}};
    for (size_t i = 1; i < ours.size(); ++i) {
      pages.push_back(ours[i]);
      // One foreign page follows each of our pages up to the end of the comment. Its sequence
      // numbers run on from the 0 of the opening page, so the other stream is whole too.
      pages.push_back({0, 0x7777, static_cast<uint32_t>(i), 0, {3}, bytes_of("abc")});
    }
    pages.insert(pages.end(), setup_pages.begin(), setup_pages.end());
    pages.push_back({0x04, 0x7777, static_cast<uint32_t>(ours.size()), 9, {3}, bytes_of("end")});
    const auto audio = audio_pages(setup_pages.back().sequence + 1, 4);
    pages.insert(pages.end(), audio.begin(), audio.end());
    const Bytes file = concatenate(pages);

    auto result = read_with(read_ogg_vorbis_file, file);
    ASSERT_TRUE(result) << result.error().text();
    const OggLayout& layout = dynamic_cast<const OggLayout&>(*result->layout);
    EXPECT_EQ(layout.headers().other_serials, std::vector<uint32_t>{0x7777});
    tag_of(*result).insert_item(
        text_item(ItemKey::TrackTitle, grow ? std::string(200000, 'u') : "b"));
    auto out = saved(*result, file);
    ASSERT_TRUE(out) << out.error().text();
    expect_saved_structure(file, *out, 3);
    const ParsedOgg after = parse_ogg(*out);
    const ParsedOgg before = parse_ogg(file);
    // Guards the test itself: with an unchanged page count neither growing nor shrinking would
    // have been exercised.
    EXPECT_NE(after.streams.at(kSerial).pages.size(), before.streams.at(kSerial).pages.size());
    // The other stream's pages come in their old order, its first page
    // right after our first.
    EXPECT_EQ(after.pages[1].serial, 0x7777u);
  }
}

TEST(OggLayout, AStreamOfHeadersOnlyKeepsItsEndOfStreamFlag) {
  const Bytes comment = opus_tags(comment_bytes("v", {"TITLE=a"}));
  auto pages = paginate({opus_head(), comment});
  // The comment page is also the last page of the stream, so the page being rewritten carries the
  // end-of-stream flag.
  pages.back().header_type |= 0x04;
  const Bytes file = concatenate(pages);
  // The short title keeps the comment on one page. The long one needs more than 392 segments and
  // so a second page, and the flag must then move to that new last page.
  for (const size_t title : {size_t{3}, size_t{100000}}) {
    auto result = read_with(read_opus_file, file);
    ASSERT_TRUE(result);
    tag_of(*result).insert_item(text_item(ItemKey::TrackTitle, std::string(title, 'x')));
    auto out = saved(*result, file);
    ASSERT_TRUE(out) << out.error().text();
    const ParsedOgg after = parse_ogg(*out);
    ASSERT_GE(after.pages.size(), 2u);
    for (size_t i = 0; i + 1 < after.pages.size(); ++i) EXPECT_FALSE(after.pages[i].ends_stream());
    EXPECT_TRUE(after.pages.back().ends_stream());
    auto reread = read_with(read_opus_file, *out);
    ASSERT_TRUE(reread) << reread.error().text();
    // Reading the output back shows that the title survived with its full length, not only that
    // the flags are right.
    EXPECT_EQ(reread->tags.at(0)->to_generic().items.at(0).text()->size(), title);
  }
}

// A tag that is not the primary one but has content cannot be stored; a
// read without tags leaves nothing to write.
class OtherTag final : public NativeTag {
 public:
  TagFormat format() const noexcept override { return TagFormat::Ape; }
  GenericTag to_generic() const override { return {TagFormat::Ape, {}, {}}; }
};

TEST(OggLayout, StreamsASaveCannotWriteAreRefusedAndNothingIsPlanned) {
  const Bytes comment = vorbis_comment_packet(comment_bytes("v", {"TITLE=a"}));
  auto with_setup = paginate({vorbis_identification(), comment, vorbis_setup()});
  const auto audio = audio_pages(with_setup.back().sequence + 1, 2);
  with_setup.insert(with_setup.end(), audio.begin(), audio.end());
  const Bytes file = concatenate(with_setup);

  // The third packet is audio where the setup header belongs. The read still gives the tags, and
  // the refusal comes only when a save is planned.
  auto no_setup_pages = paginate({vorbis_identification(), comment, audio_packet(1)});
  const Bytes no_setup = concatenate(no_setup_pages);

  // A first page that starts with the end of a packet begun elsewhere.
  auto continued = paginate({vorbis_identification(), comment, vorbis_setup()});
  // The flag, a lacing value of 3 and three body bytes together form the tail of an earlier
  // packet, placed before the identification header.
  continued[0].header_type |= kContinued;
  continued[0].lacing.insert(continued[0].lacing.begin(), 3);
  continued[0].body.insert(continued[0].body.begin(), {1, 2, 3});
  const Bytes continues = concatenate(continued);

  struct Case {
    std::string name;
    Bytes file;
    std::string text;
  };
  const Case cases[] = {
      {"no setup header", no_setup, "Vorbis: Missing the setup header"},
      {"a first page that continues a packet", continues,
       "Vorbis: The first Ogg page continues a packet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = read_with(read_ogg_vorbis_file, c.file);
    ASSERT_TRUE(result) << result.error().text();  // reading is not refused
    auto out = saved(*result, c.file);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().text(), c.text);
  }

  auto result = read_with(read_ogg_vorbis_file, file);
  ASSERT_TRUE(result);
  result->tags.push_back(std::make_unique<OtherTag>());
  auto refused = saved(*result, file);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::UnsupportedTag);

  ReadOptions without_tags;
  // The result then holds no tags. Saving it must succeed with an empty plan and must not be taken
  // as a request to remove the tags in the file.
  without_tags.read_tags = false;
  auto untagged = read_with(read_ogg_vorbis_file, file, without_tags);
  ASSERT_TRUE(untagged);
  SpanStream source(file);
  auto plan = plan_for(*untagged, source);
  ASSERT_TRUE(plan);
  EXPECT_TRUE(plan->empty());

  // Data that is no longer the data read.
  auto edited = read_with(read_ogg_vorbis_file, file);
  ASSERT_TRUE(edited);
  // The tags come from the original bytes, but the save is planned over a copy with one bit
  // flipped. It has to fail, since a plan built from the old page records would not fit the new
  // data.
  Bytes changed = file;
  changed[OggPage::kHeaderSize + 5 + with_setup[0].body.size() + 18] ^= 1;  // a sequence number
  auto stale = saved(*edited, changed);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().text(), "Vorbis: the data changed since it was read");
}

// The input packet is built without the bit and read in the default mode, which accepts it. The
// edit makes the save write the packet again, and the strict read at the end checks the result.
TEST(OggLayout, ACommentHeaderReadWithoutItsFramingBitIsWrittenWithIt) {
  auto pages =
      paginate({vorbis_identification(),
                vorbis_comment_packet(comment_bytes("v", {"TITLE=a"}), false), vorbis_setup()});
  const Bytes file = concatenate(pages);
  auto result = read_with(read_ogg_vorbis_file, file);
  ASSERT_TRUE(result);
  tag_of(*result).insert_item(text_item(ItemKey::TrackTitle, "b"));
  auto out = saved(*result, file);
  ASSERT_TRUE(out);
  ReadOptions strict;
  strict.parsing_mode = ParsingMode::Strict;
  EXPECT_TRUE(read_with(read_ogg_vorbis_file, *out, strict));
}

// Every read a plan makes can fail; each failure is an error, never a plan.
TEST(OggLayout, EveryFailingReadWhilePlanningIsReportedAsAnError) {
  auto pages = paginate({vorbis_identification(),
                         vorbis_comment_packet(comment_bytes("v", {"TITLE=a"})), vorbis_setup()});
  // Forty audio pages after the headers give the planner plenty to read when the header page count
  // changes and later pages need new sequence numbers.
  const auto audio = audio_pages(pages.back().sequence + 1, 40);
  pages.insert(pages.end(), audio.begin(), audio.end());
  const Bytes file = concatenate(pages);
  // The short title leaves the number of header pages as it was, and the long one adds pages. The
  // two take different paths through the planner, so the reads are counted for each.
  for (const std::string& title : {std::string("same pages"), std::string(100000, 'x')}) {
    auto result = read_with(read_ogg_vorbis_file, file);
    ASSERT_TRUE(result);
    tag_of(*result).insert_item(text_item(ItemKey::TrackTitle, title));
    // A first run without failures counts the reads. The loop below then repeats the same plan
    // once for each of them.
    uint64_t reads = 0;
    {
      SpanStream inner(file);
      CountingStream source(inner);
      ASSERT_TRUE(plan_for(*result, source));
      reads = source.reads();
    }
    // Without this check the loop could pass with little or nothing tested.
    ASSERT_GT(reads, 1u);
    // Read numbers count from 1, so the last read is included. Each round takes a fresh stream,
    // because the counter must start again.
    for (uint64_t n = 1; n <= reads; ++n) {
      SpanStream inner(file);
      CountingStream source(inner);
      source.fail_read_number(n);
      auto plan = plan_for(*result, source);
      ASSERT_FALSE(plan) << "read " << n;
      // The kind must remain an input error, so that a failed read is not reported as damaged or
      // changed data.
      EXPECT_EQ(plan.error().kind(), ErrorKind::Io) << "read " << n;
    }
  }
}

}  // namespace
}  // namespace tagsmith::engine
