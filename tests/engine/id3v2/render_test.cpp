// Rendering: every tag is written as ID3v2.4, byte for byte as the tests
// build the expected tag, whatever version it was read in.
#include <gtest/gtest.h>

#include <memory>

#include "support/fixtures.h"
#include "tag_writing.h"

namespace tagsmith::engine::testing {
namespace {

// Parsing and rendering in one step, the path most of these tests take. With the default options
// the padding written does not depend on the padding read: a tag stored with 50 zero bytes still
// compares equal to v24_tag with its usual padding.
Bytes render_of(const Bytes& stored, const WriteOptions& options = frame_options()) {
  return render(*parse(stored), options);
}

TEST(Id3v2Render, Version23FramesBecomeTheirVersion24FormsAndUndefinedOnesStay) {
  // Binary bodies of two frames that ID3v2.4 no longer defines. They have no counterpart to be
  // converted to, so ID and bytes have to come out as they went in.
  const Bytes rvad = {0x03, 0x10, 0x12, 0x34, 0x56, 0x78, 0x00, 0x00, 0x00, 0x00};
  const Bytes equa = {0x10, 0x80, 0x40, 0x12, 0x34};
  // Encoding 1 is UTF-16: after the language, FF FE 0 0 is an empty description, a byte order mark
  // and a two-byte terminator. The expected tag reuses this body, so any re-encoding of a comment
  // would show.
  const Bytes comment = join({{1}, bytes_of("eng"), {0xFF, 0xFE, 0, 0}, utf16("c", true)});
  const Bytes stored = tag(3,
                           join({
                               frame(3, "TIT2", latin1_text("Title")),
                               frame(3, "TYER", latin1_text("2004")),
                               frame(3, "TDAT", latin1_text("0305")),
                               frame(3, "TIME", latin1_text("1412")),
                               frame(3, "TORY", latin1_text("1998")),
                               frame(3, "IPLS", latin1_text(std::string("producer\0P", 10))),
                               frame(3, "RVAD", rvad),
                               frame(3, "EQUA", equa),
                               frame(3, "TSIZ", latin1_text("1234")),
                               frame(3, "TRDA", latin1_text("May 3")),
                               frame(3, "COMM", comment),
                               frame(3, "PRIV", bytes_of(std::string("owner\0data", 10))),
                           }),
                           0, 50);
  // TDAT is day then month and TIME hour then minute, so 0305 and 1412 with the year 2004 give
  // 2004-05-03T14:12. That text is new and therefore UTF-8; TORY and IPLS only change their ID and
  // stay Latin-1. The merged frame stands where TYER was. Strings with a NUL inside need their
  // explicit length (owner, NUL, data: 5 + 1 + 4 = 10), or they would end at the NUL.
  const Bytes expected = v24_tag(join({
      frame(4, "TIT2", latin1_text("Title")),
      frame(4, "TDRC", utf8_text("2004-05-03T14:12")),  // TYER, TDAT and TIME in one
      frame(4, "TDOR", latin1_text("1998")),
      frame(4, "TIPL", latin1_text(std::string("producer\0P", 10))),
      frame(4, "RVAD", rvad),
      frame(4, "EQUA", equa),
      frame(4, "TSIZ", latin1_text("1234")),
      frame(4, "TRDA", latin1_text("May 3")),
      frame(4, "COMM", comment),
      frame(4, "PRIV", bytes_of(std::string("owner\0data", 10))),
  }));
  EXPECT_EQ(render_of(stored), expected);
}

// The encoding tells the two outcomes apart: a frame rebuilt from several is expected in UTF-8,
// one that merely changed its ID in the Latin-1 it was stored in.
TEST(Id3v2Render, TheYearTakesTheMergedDateAndKeepsItsBytesOtherwise) {
  const auto v23 = [](std::string_view id, std::string_view text) {
    return frame(3, id, latin1_text(text));
  };
  const auto v24 = [](std::string_view id, std::string_view text) {
    return frame(4, id, latin1_text(text));
  };
  struct Case {
    const char* name;
    Bytes stored;
    Bytes expected;  // the frames of the render
  };
  // The merge does not depend on order: TDAT may come before or after the year. When nothing can
  // take the date, because the year has two digits or is absent, TDAT is written as a 2.4 frame
  // instead of being dropped, so no stored text is lost.
  const Case cases[] = {
      {"year alone", tag(3, v23("TYER", "1998")), v24("TDRC", "1998")},
      {"year and date", tag(3, join({v23("TDAT", "0305"), v23("TYER", "2004")})),
       frame(4, "TDRC", utf8_text("2004-05-03"))},
      {"version 2.2",
       tag(2, join({frame(2, "TYE", latin1_text("2004")), frame(2, "TDA", latin1_text("0305"))})),
       frame(4, "TDRC", utf8_text("2004-05-03"))},
      {"two years: the first takes the date",
       tag(3, join({v23("TYER", "2004"), v23("TYER", "2005"), v23("TDAT", "0305")})),
       join({frame(4, "TDRC", utf8_text("2004-05-03")), v24("TDRC", "2005")})},
      {"a year of two digits takes nothing", tag(3, join({v23("TYER", "99"), v23("TDAT", "0305")})),
       join({v24("TDRC", "99"), v24("TDAT", "0305")})},
      {"date without a year", tag(3, v23("TDAT", "0305")), v24("TDAT", "0305")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(render_of(c.stored), v24_tag(c.expected));
  }
}

TEST(Id3v2Render, TaggerFileOfVersion23ComesBackAs24WithExactly1024BytesOfPadding) {
  const Bytes file = fixture_bytes("mp3/v23-and-id3v1-by-id3v2-tool.mp3");
  const Bytes rendered = render_of(file);
  // Guards the iterator arithmetic below: with fewer bytes, stepping back over the padding would
  // leave the buffer.
  ASSERT_GT(rendered.size(), 10u + kDefaultPadding);
  EXPECT_EQ(Bytes(rendered.begin(), rendered.begin() + 6), join({bytes_of("ID3"), {4, 0, 0}}));
  // The size field counts what follows the ten-byte header, padding included, with seven bits to a
  // byte. A render of 2034 bytes would store 2024 as 0, 0, 15, 104, since 15 * 128 + 104 = 2024.
  EXPECT_EQ(Bytes(rendered.begin() + 6, rendered.begin() + 10),
            synchsafe(uint32_t(rendered.size() - 10)));
  EXPECT_EQ(Bytes(rendered.end() - kDefaultPadding, rendered.end()), Bytes(kDefaultPadding, 0));

  // The frames end exactly where the padding starts.
  auto reread = parse(rendered);
  // Adds up the frames as the parser finds them, ten header bytes and the body each. If the sum is
  // the tag less header and padding, no gap or stray byte lies between the frames.
  size_t frame_bytes = 0;
  std::vector<std::string> ids;
  for (const id3v2::Frame& frame : reread->frames()) {
    frame_bytes += 10 + frame.raw.size();
    ids.push_back(frame.stored_id);
  }
  EXPECT_EQ(frame_bytes, rendered.size() - 10 - kDefaultPadding);
  EXPECT_NE(rendered[10 + frame_bytes - 1], 0);  // the last frame's text is not padding
  EXPECT_EQ(ids, (std::vector<std::string>{"TIT2", "TALB", "TDRC", "TCON", "TRCK", "COMM"}));
  // IDs and bytes may change between versions, but the items a user sees must be those of the
  // original file, in the same order.
  EXPECT_EQ(item_texts(reread->to_generic()), item_texts(parse(file)->to_generic()));
}

TEST(Id3v2Render, HeaderKeepsOnlyTheFooterAndTheExperimentalFlag) {
  const Bytes title = frame(4, "TIT2", latin1_text("T"));
  // The two versions count the extended header differently. The 2.3 size leaves out its own four
  // bytes: 6 is two flag bytes and four for the padding size. The 2.4 size includes them: 4 + 1 +
  // 1 = 6.
  const Bytes extended_v23 = join({be32(6), {0, 0}, {0, 0, 0, 0}});
  const Bytes extended_v24 = join({synchsafe(6), {1, 0}});
  struct Case {
    const char* name;
    Bytes stored;
    Bytes expected;
  };
  // Header flags: 0x40 extended header, 0x20 experimental, 0x10 footer. So 0x60 comes back as
  // 0x20, the extended header being dropped along with its flag. These expected values are whole
  // tags, not just frames, because the flags byte is what is tested.
  const Case cases[] = {
      {"2.3 extended header",
       tag(3, join({extended_v23, frame(3, "TIT2", latin1_text("T"))}), 0x40), v24_tag(title)},
      {"2.4 extended header, experimental", tag(4, join({extended_v24, title}), 0x60, 30),
       tag(4, title, 0x20, kDefaultPadding)},
      {"2.4 footer: no padding", tag(4, title, 0x10), tag(4, title, 0x10)},
      {"2.4 footer and padding read", tag(4, title, 0x10, 40), tag(4, title, 0x10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(render_of(c.stored), c.expected);
  }

  // The fixture's tag: its footer again, and not a byte of padding.
  const Bytes rendered = render_of(fixture_bytes("mp3/v24-footer.mp3"));
  // A header and a footer alone take 20 bytes; more than that means there are frames, and that the
  // fixed offsets below exist.
  ASSERT_GT(rendered.size(), 20u);
  EXPECT_EQ(rendered[5], 0x10);
  // A footer is the header again with its identifier reversed, so its last four bytes have to
  // equal the size bytes at offsets 6 to 9.
  EXPECT_EQ(
      Bytes(rendered.end() - 10, rendered.end()),
      join({bytes_of("3DI"), {4, 0, 0x10}, Bytes(rendered.begin() + 6, rendered.begin() + 10)}));
  size_t frame_bytes = 0;
  const auto reread = parse(rendered);
  for (const id3v2::Frame& frame : reread->frames()) frame_bytes += 10 + frame.raw.size();
  // Frames plus 20 bytes for header and footer make up the whole render, which leaves no room for
  // padding.
  EXPECT_EQ(frame_bytes + 20, rendered.size());
}

// Both versions are read and one is written, so flags move to other bits and the bytes they
// announce change order. Each case puts one frame before a sound TALB, which also shows that a
// frame left out does not take its neighbour with it.
TEST(Id3v2Render, FrameFlagsAreWrittenInTheVersion24Layout) {
  const Bytes text = latin1_text("compressed title");
  const Bytes packed = zlib_compress(text);
  const auto size = uint32_t(text.size());
  // Stands for encrypted data, which can only be copied. It holds FF 00, which unsynchronising
  // turns into FF 00 00, so a reader that did not undo this exactly would change the bytes.
  const Bytes secret = {0x13, 0x37, 0xFF, 0x00, 0x42};
  // Both FF E0 and FF FF look like an MPEG sync and get a zero inserted by unsynchronisation. With
  // the encoding byte the body has 7 bytes, the length declared in the case with a data length
  // indicator.
  const std::string stuffed("a\xFF\xE0z\xFF\xFF", 6);
  // A valid zlib header, then a byte that selects deflate's reserved block type: the stream starts
  // well and cannot be inflated.
  const Bytes bad_zlib = join({synchsafe(2), {0x78, 0x9C, 0xFF, 0xFF}});
  const Bytes album = frame(4, "TALB", latin1_text("Album"));
  struct Case {
    const char* name;
    Bytes stored;  // a tag holding the frame, then TALB
    Bytes frame;   // the frame as rendered; empty when it is not written
  };
  const auto v23 = [](const Bytes& f) {
    return tag(3, join({f, frame(3, "TALB", latin1_text("Album"))}));
  };
  const auto v24 = [&](const Bytes& f) { return tag(4, join({f, album})); };
  // The 2.3 bits 0x80, 0x40 and 0x20 (compressed, encrypted, grouped) become 0x08, 0x04 and 0x40,
  // and compression adds 0x01 for the data length indicator: 0x00E0 gives 0x40 + 0x08 + 0x04 +
  // 0x01 = 0x004D. The extra bytes go from size, method, group to group, method, size. A wrong
  // declared size is replaced by the inflated one, here 17; under encryption it cannot be checked
  // and 100 is kept. Unsynchronisation is undone and its bit 0x02 cleared, while packed data is
  // copied, not compressed again.
  const Case cases[] = {
      {"2.3 status flags", v23(frame(3, "TIT2", text, 0xE000)), frame(4, "TIT2", text, 0x7000)},
      {"2.3 group", v23(frame(3, "TIT2", join({{7}, text}), 0x0020)),
       frame(4, "TIT2", join({{7}, text}), 0x0040)},
      {"2.3 compressed", v23(frame(3, "TIT2", join({be32(size), packed}), 0x0080)),
       frame(4, "TIT2", join({synchsafe(size), packed}), 0x0009)},
      {"2.3 compressed, declaring a wrong size",
       v23(frame(3, "TIT2", join({be32(0xFFFFFFFF), packed}), 0x0080)),
       frame(4, "TIT2", join({synchsafe(size), packed}), 0x0009)},
      {"2.3 encrypted", v23(frame(3, "TIT2", join({{0x81}, secret}), 0x0040)),
       frame(4, "TIT2", join({{0x81}, secret}), 0x0004)},
      {"2.3 compressed and encrypted",
       v23(frame(3, "TIT2", join({be32(100), {0x81}, secret}), 0x00C0)),
       frame(4, "TIT2", join({{0x81}, synchsafe(100), secret}), 0x000D)},
      {"2.3 compressed, encrypted and grouped",
       v23(frame(3, "TIT2", join({be32(100), {0x81}, {7}, secret}), 0x00E0)),
       frame(4, "TIT2", join({{7}, {0x81}, synchsafe(100), secret}), 0x004D)},
      {"2.3 tag unsynchronised",
       tag(3,
           unsynchronise(join(
               {frame(3, "TIT2", latin1_text(stuffed)), frame(3, "TALB", latin1_text("Album"))})),
           0x80),
       frame(4, "TIT2", latin1_text(stuffed))},
      {"2.4 tag unsynchronised",
       tag(4, join({frame(4, "TIT2", unsynchronise(latin1_text(stuffed))), album}), 0x80),
       frame(4, "TIT2", latin1_text(stuffed))},
      {"2.4 frame unsynchronised",
       v24(frame(4, "TIT2", unsynchronise(latin1_text(stuffed)), 0x0002)),
       frame(4, "TIT2", latin1_text(stuffed))},
      {"2.4 unsynchronised with data length indicator",
       v24(frame(4, "TIT2", join({synchsafe(7), unsynchronise(latin1_text(stuffed))}), 0x0003)),
       frame(4, "TIT2", latin1_text(stuffed))},
      {"2.4 compressed, then unsynchronised",
       v24(frame(4, "TIT2", join({synchsafe(size), unsynchronise(packed)}), 0x000B)),
       frame(4, "TIT2", join({synchsafe(size), packed}), 0x0009)},
      {"2.4 encrypted without data length indicator",
       v24(frame(4, "TIT2", join({{0x81}, secret}), 0x0004)),
       frame(4, "TIT2", join({{0x81}, secret}), 0x0004)},
      {"2.4 encrypted, unsynchronised",
       v24(frame(4, "TIT2", join({{0x81}, synchsafe(100), unsynchronise(secret)}), 0x0007)),
       frame(4, "TIT2", join({{0x81}, synchsafe(100), secret}), 0x0005)},
      // Damaged frames are left out: other readers fail on them too, some
      // (eyeD3) on the whole tag.
      {"2.4 broken zlib stream", v24(frame(4, "TIT2", bad_zlib, 0x0009)), {}},
      {"2.4 unknown encoding byte", v24(frame(4, "TPE1", text_body(7, bytes_of("x")))), {}},
      {"2.4 picture cut short", v24(frame(4, "APIC", join({{0}, bytes_of("image/png")}))), {}},
      {"2.4 compressed without data length indicator",
       v24(frame(4, "TPE1", zlib_compress(text), 0x0008)),
       {}},
      {"2.4 data length indicator cut short", v24(frame(4, "TPE1", {0, 0}, 0x0001)), {}},
      // Nothing after the header extension: no data to keep, and a frame
      // written without its extension would have no bytes, which readers
      // skip, so a second render would differ.
      {"2.4 data length indicator and no data", v24(frame(4, "PRIV", synchsafe(0), 0x0001)), {}},
      {"2.4 unsynchronised, declaring data it lacks",
       v24(frame(4, "PAOS", synchsafe(100), 0x2003)),
       {}},
      {"2.4 group and no data", v24(frame(4, "PRIV", {7}, 0x0040)), {}},
      {"2.3 compressed frame without its size", v23(frame(3, "TPE1", {0, 0}, 0x0080)), {}},
      {"2.3 compressed frame of a size no 2.4 frame can declare",
       v23(frame(3, "TPE1", join({be32(0x10000000), {0x78, 0x9C, 0xFF}}), 0x0080)),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty frame adds nothing to the join, so for a frame left out the expected tag is TALB
    // alone.
    EXPECT_EQ(render_of(c.stored), v24_tag(join({c.frame, album})));
  }
}

TEST(Id3v2Render, CompressedFramesTooLargeForTheReaderAreKeptCompressed) {
  // 65 MiB of zeros pack into some 64 KiB: more than the reader inflates
  // for one tag, but sound bytes that another reader may well inflate.
  const Bytes zeros(size_t{65} << 20, 0);
  // The declared size, 65 * 2^20 = 68157440, is below 2^28 and so fits a synchsafe field; the
  // reader's limit on inflating is all that stands in the way.
  const Bytes packed = zlib_compress(zeros);
  const Bytes body = join({synchsafe(uint32_t(zeros.size())), packed});
  const Bytes title = frame(4, "TIT2", latin1_text("T"));
  auto parsed = parse(tag(4, join({frame(4, "PRIV", body, 0x0009), title})));
  // The state is the same Damaged that a broken stream gets, yet this frame is written. The
  // renderer therefore cannot decide by the state alone what to leave out.
  ASSERT_EQ(parsed->frames()[0].state, id3v2::FrameState::Damaged);
  EXPECT_EQ(render(*parsed), v24_tag(join({frame(4, "PRIV", body, 0x0009), title})));
}

// Besides the ID, two bodies change: PIC names its format in three letters where APIC has a
// terminated MIME type, and LNK holds the ID of another frame, which has to be translated as well.
// TZZ, CRM and the link to ZZZ have no 2.4 form and are missing from the expected tag.
TEST(Id3v2Render, Version22FramesBecomeTheirFourLetterForms) {
  const Bytes comment = join({{0}, bytes_of("eng"), bytes_of("d"), {0}, bytes_of("c")});
  const Bytes stored =
      tag(2, join({
                 frame(2, "TT2", latin1_text("T")),
                 frame(2, "TP1", text_body(1, utf16("A", true))),
                 frame(2, "COM", comment),
                 frame(2, "PIC", join({{0}, bytes_of("PNG"), {3}, bytes_of("d"), {0}, {1, 2, 3}})),
                 // a format the reader does not know: damaged, left out
                 frame(2, "PIC", join({{0}, bytes_of("GIF"), {4, 0}, {9}})),
                 frame(2, "TYE", latin1_text("1999")),
                 frame(2, "TOR", latin1_text("1990")),
                 frame(2, "IPL", latin1_text(std::string("mix\0M", 5))),
                 frame(2, "TXX", join({{0}, bytes_of(std::string("ARTISTS\0A", 9))})),
                 frame(2, "LNK", join({bytes_of("TT2"), bytes_of("http://l"), {0}})),
                 frame(2, "TZZ", latin1_text("no 2.4 form")),
                 frame(2, "CRM", bytes_of(std::string("o\0x", 3))),
                 frame(2, "LNK", join({bytes_of("ZZZ"), bytes_of("http://l"), {0}})),
                 frame(2, "RVA", {0x03, 0x10, 0x01, 0x02}),
             }));
  const Bytes expected = v24_tag(join({
      frame(4, "TIT2", latin1_text("T")),
      frame(4, "TPE1", text_body(1, utf16("A", true))),
      frame(4, "COMM", comment),
      frame(4, "APIC", join({{0}, bytes_of("image/png"), {0}, {3}, bytes_of("d"), {0}, {1, 2, 3}})),
      frame(4, "TDRC", latin1_text("1999")),  // nothing merged: the stored text
      frame(4, "TDOR", latin1_text("1990")),
      frame(4, "TIPL", latin1_text(std::string("mix\0M", 5))),
      frame(4, "TXXX", join({{0}, bytes_of(std::string("ARTISTS\0A", 9))})),
      frame(4, "LINK", join({bytes_of("TIT2"), bytes_of("http://l"), {0}})),
      frame(4, "RVAD", {0x03, 0x10, 0x01, 0x02}),
  }));
  EXPECT_EQ(render_of(stored), expected);
}

TEST(Id3v2Render, Version22PicturesKeepTheirBytesAndTypes) {
  const Bytes file = fixture_bytes("mp3/v22-pic-png-jpg.mp3");
  const GenericTag before = parse(file)->to_generic();
  auto reread = parse(render_of(file));
  EXPECT_EQ(reread->header().major, 4);
  EXPECT_EQ(reread->to_generic().pictures, before.pictures);
  // Two empty lists would also compare equal; this makes sure the fixture really has pictures to
  // keep.
  ASSERT_FALSE(before.pictures.empty());
  for (const id3v2::Frame& frame : reread->frames()) {
    if (frame.stored_id != "APIC") continue;
    // std::get throws if the frame was not read as a picture, so an APIC frame that came out
    // malformed fails the test here.
    const auto& fields = std::get<id3v2::PictureFields>(frame.fields);
    EXPECT_TRUE(fields.mime == "image/png" || fields.mime == "image/jpeg") << fields.mime;
  }
}

TEST(Id3v2Render, TagsWithoutFramesRenderAsNoBytes) {
  // No bytes at all, rather than a header followed by padding.
  EXPECT_EQ(render(*Id3v2Tag::empty()), Bytes{});
  EXPECT_TRUE(Id3v2Tag::empty()->is_empty());
  EXPECT_EQ(render_of(fixture_bytes("mp3/v24-no-frames.mp3")), Bytes{});

  // Only frames that are not written: an ID3v2.2 frame without a 2.4 form,
  // a damaged frame.
  for (const Bytes& stored : {tag(2, frame(2, "CRM", bytes_of(std::string("o\0x", 3)))),
                              tag(4, frame(4, "TPE1", text_body(7, bytes_of("x"))))}) {
    // is_empty goes by what would be written, not by what was stored, so it agrees with a render
    // of no bytes.
    auto unwritten = parse(stored);
    EXPECT_TRUE(unwritten->is_empty());
    EXPECT_EQ(render(*unwritten), Bytes{});
  }

  // The 100 bytes of stored padding must not keep the tag alive once its last frame is removed.
  auto edited = parse(tag(4, frame(4, "TIT2", latin1_text("T")), 0, 100));
  EXPECT_FALSE(edited->is_empty());
  edited->remove_items(ItemKey::TrackTitle);
  EXPECT_TRUE(edited->is_empty());
  EXPECT_EQ(render(*edited), Bytes{});
}

TEST(Id3v2Render, PaddingIsExactlyThePreferredAmountWhenTheSpaceIsNotKept) {
  const Bytes title = frame(4, "TIT2", latin1_text("T"));
  // Amounts below and above the 300 bytes stored, and zero, so that neither the stored padding nor
  // a minimum can slip in.
  for (uint32_t padding : {0u, 7u, 1024u, 5000u}) {
    SCOPED_TRACE(padding);
    WriteOptions options = frame_options();
    options.preferred_padding = padding;
    EXPECT_EQ(render_of(tag(4, title, 0, 300), options), v24_tag(title, padding));
  }
}

// A buffer of `size` bytes that is never written, so that a test can hand
// the renderer a frame of 256 MiB without filling that much memory.
id3v2::SharedBytes untouched_bytes(size_t size) {
  // make_shared would zero the array and so touch every page; the for_overwrite form leaves the
  // values indeterminate. Tests may rely on the size of this buffer but not on its contents.
  std::shared_ptr<uint8_t[]> buffer = std::make_shared_for_overwrite<uint8_t[]>(size);
  // Taken before the move below, which leaves buffer null.
  const std::span<const uint8_t> view(buffer.get(), size);
  return id3v2::SharedBytes(std::move(buffer), view);
}

// Built by hand because parsing would need the whole tag in memory as bytes. Both IDs are PRIV and
// the data fields agree, so there is nothing to convert and the size alone decides the outcome.
id3v2::Frame private_frame(const id3v2::SharedBytes& data) {
  id3v2::Frame frame;
  frame.stored_id = frame.id = "PRIV";
  frame.raw = frame.content = data;
  frame.stored_data = data;
  return frame;
}

TEST(Id3v2Render, SizesThatSynchsafeFieldsCannotHoldFailTheRender) {
  const std::string too_large = "Attempted to read/write an abnormally large amount of data";
  // Four bytes of seven bits hold 28 bits, so 2^28 is the first size that does not fit.
  const uint64_t limit = uint64_t{1} << 28;
  // True for this one error only; a render that fails for another reason counts as a miss.
  const auto fails = [&](const Id3v2Tag& tag, const WriteOptions& options) {
    auto rendered = tag.render(options);
    return !rendered && rendered.error().text() == too_large;
  };
  const auto tag_of = [](std::vector<id3v2::Frame> frames) {
    return Id3v2Tag(Id3v2Header{4, 0, 0, 0}, {}, std::move(frames), true);
  };

  // 2^28 - 1 still fits the frame's own size field, but the ten-byte frame header brings the tag
  // to 2^28 + 9.
  const id3v2::SharedBytes largest = untouched_bytes(limit - 1);
  EXPECT_TRUE(fails(tag_of({private_frame(largest)}), {}));  // the tag passes with its header
  WriteOptions no_padding;
  no_padding.preferred_padding = 0;
  EXPECT_TRUE(fails(tag_of({private_frame(untouched_bytes(limit))}), no_padding));
  // Each half fits on its own; together they are 2^28 bytes before their headers, so the sum has
  // to be checked too.
  const id3v2::SharedBytes half = largest.slice(0, limit / 2);
  EXPECT_TRUE(fails(tag_of({private_frame(half), private_frame(half)}), no_padding));

  const Id3v2Tag small = tag_of({private_frame(largest.slice(0, 1))});
  WriteOptions huge_padding;
  // The frame takes 10 + 1 bytes, so this padding makes the tag exactly 2^28, one more than fits.
  // Padding has to be part of the check.
  huge_padding.preferred_padding = uint32_t(limit - 11);
  EXPECT_TRUE(fails(small, huge_padding));
}

}  // namespace
}  // namespace tagsmith::engine::testing
