// The box tree around the tag: size forms, required boxes, truncation, caps
// and the layout a save needs.
#include <gtest/gtest.h>

#include "engine/mp4/mp4_errors.h"
#include "item_names.h"
#include "read_helpers.h"
#include "sparse_stream.h"
#include "support/counting_stream.h"

namespace tagsmith::engine::mp4::testing {
namespace {

// Track 3 of 12 with the title "T"; expect_title_and_track looks for exactly these values, so the
// two must change together.
Bytes title_and_track() {
  return cat({item(kTitle, {utf8_data("T")}), item("trkn", {pair_data(3, 12)})});
}
Bytes tagged_udta() {
  return udta_with(box("ilst", title_and_track()));
}
// The 0xEE filler makes media bytes differ from the zeros used for padding.
Bytes media() {
  return box("mdat", Bytes(32, 0xEE));
}
// The table ends up behind four nested box headers of 8 bytes each, so it starts 32 bytes after
// the start of the trak. The layout test relies on that distance.
Bytes trak_with(const Bytes& table) {
  return box("trak", box("mdia", box("minf", box("stbl", table))));
}
// The payload is an entry count of 1 followed by a single 32-bit chunk offset. With the version
// word and the box header this makes 20 bytes.
Bytes stco(uint32_t chunk) {
  return full_box("stco", 0, cat({be32(1), be32(chunk)}));
}

void expect_title_and_track(const GenericTag& tag) {
  EXPECT_EQ(texts_of(tag, ItemKey::TrackTitle), std::vector<std::string>{"T"});
  EXPECT_EQ(texts_of(tag, ItemKey::TrackNumber), std::vector<std::string>{"3"});
  EXPECT_EQ(texts_of(tag, ItemKey::TrackTotal), std::vector<std::string>{"12"});
}

// A 64-bit box stores 1 in its 32-bit size field and the real size in 8 more bytes after the type,
// giving a 16-byte header. The containers from moov down to the title's data box use this form, so
// a walk that assumed 8-byte headers would lose its place at the first of them.
Bytes all_64_bit() {
  const Bytes title = box64(kTitle, box64("data", cat({be32(1), be32(0), text("T")})));
  const Bytes ilst_box = box64("ilst", cat({title, box64("trkn", pair_data(3, 12))}));
  const Bytes udta = box64("udta", box64("meta", cat({be32(0), hdlr(), ilst_box})));
  return cat({ftyp(), box64("moov", cat({mvhd(), udta})), box64("mdat", Bytes(8, 0))});
}

// Size 0 means that a box runs to the end of what encloses it, so only the last child at a level
// can use it. That is why the title item keeps an explicit size while trkn, which follows it, does
// not, and why the mdat comes before moov here.
Bytes all_sized_to_end() {
  const Bytes title = item(kTitle, {box_to_end("data", cat({be32(1), be32(0), text("T")}))});
  const Bytes ilst_box = box_to_end("ilst", cat({title, box_to_end("trkn", pair_data(3, 12))}));
  const Bytes udta = box_to_end("udta", box_to_end("meta", cat({be32(0), hdlr(), ilst_box})));
  return cat({ftyp(), media(), box_to_end("moov", cat({mvhd(), udta}))});
}

// A named file image; the name goes into SCOPED_TRACE so that a failing row can be told from the
// others.
struct Spelling {
  const char* name;
  Bytes file;
};

// The same tag in every way the box tree may be written.
std::vector<Spelling> spellings() {
  // Shared by the rows that build their own ilst, so the rows differ in box structure and not in
  // tag content.
  const Bytes items = title_and_track();
  return {
      {"32-bit sizes", cat({ftyp(), moov({mvhd(), tagged_udta()}), media()})},
      {"moov after mdat", cat({ftyp(), media(), moov({mvhd(), tagged_udta()})})},
      {"64-bit sizes at every level", all_64_bit()},
      {"size 0 on the last box of every level", all_sized_to_end()},
      {"QuickTime meta without version and flags",
       cat({ftyp(), moov({mvhd(), box("udta", meta(cat({hdlr(), box("ilst", items)}), false))}),
            media()})},
      {"padding and unknown boxes everywhere",
       cat({ftyp(), box("free", Bytes(5, 0)), box("uuid", cat({Bytes(16, 0x55), text("x")})),
            moov({box("free", {}), mvhd(), trak_with(stco(0)),
                  box("udta",
                      cat({box("cprt", text("c")), box("free", Bytes(3, 0)),
                           meta(cat({hdlr(), box("ilst", items), box("free", Bytes(64, 0))}))}))}),
            box("skip", {}), media()})},
      {"a meta without ilst before the tagged one",
       cat({ftyp(),
            moov({mvhd(),
                  box("udta", cat({meta(hdlr()), meta(cat({hdlr(), box("ilst", items)}))}))}),
            media()})},
  };
}

TEST(Mp4Structure, EverySpellingOfTheBoxTreeReadsTheSameTag) {
  for (const Spelling& s : spellings()) {
    SCOPED_TRACE(s.name);
    expect_title_and_track(read_generic(s.file));
  }
}

// Both paths must agree on more than the tag text. The udta offset, the rendered ilst bytes and
// the numbers of moov children and chunk offset tables are compared too, since a save depends on
// the layout as well as on the items.
TEST(Mp4Structure, ALargeMoovIsWalkedOnTheStreamWithTheSameResult) {
  Limits small;
  small.moov_in_memory = 200;  // mvhd and udta fit, nothing much else
  for (const Spelling& s : spellings()) {
    SCOPED_TRACE(s.name);
    auto in_memory = read_structure(s.file);
    // Only the limits differ from the call above; the parse options stay at their defaults.
    auto streamed = read_structure(s.file, {}, small);
    ASSERT_TRUE(in_memory) << in_memory.error().text();
    ASSERT_TRUE(streamed) << streamed.error().text();
    ASSERT_TRUE(streamed->ilst);
    expect_title_and_track(streamed->ilst->to_generic());
    ASSERT_TRUE(streamed->layout.tag && in_memory->layout.tag);
    EXPECT_EQ(streamed->layout.tag->udta.offset, in_memory->layout.tag->udta.offset);
    // Comparing rendered bytes also catches differences that the generic view of the tag would
    // hide.
    EXPECT_EQ(*streamed->ilst->render({}), *in_memory->ilst->render({}));
    EXPECT_EQ(streamed->layout.moov_children.size(), in_memory->layout.moov_children.size());
    EXPECT_EQ(streamed->layout.chunk_offset_tables.size(),
              in_memory->layout.chunk_offset_tables.size());
  }
}

// Builds each box separately so that every expected offset can be computed from the sizes of the
// boxes before it, instead of being written down as a number that goes stale when a helper
// changes.
TEST(Mp4Structure, LayoutRecordsWhereTheTagAndItsNeighboursSit) {
  const Bytes file_ftyp = ftyp();
  const Bytes header_mvhd = mvhd();
  const Bytes trak1 = trak_with(stco(1000));
  // The co64 entry is one 64-bit offset written as two 32-bit halves, high half first: 0 and then
  // 2000.
  const Bytes trak2 = trak_with(full_box("co64", 0, cat({be32(1), be32(0), be32(2000)})));
  const Bytes cprt = box("cprt", text("c"));
  const Bytes ilst_box = box("ilst", title_and_track());
  const Bytes pad = box("free", Bytes(40, 0));
  const Bytes meta_box = meta(cat({hdlr(), ilst_box, pad}));
  const Bytes udta = box("udta", cat({cprt, meta_box}));
  const Bytes moov_box = moov({header_mvhd, trak1, trak2, udta});
  const Bytes file = cat({file_ftyp, moov_box, box("free", Bytes(100, 0)), media()});

  auto structure = read_structure(file);
  ASSERT_TRUE(structure) << structure.error().text();
  const FileLayout& layout = structure->layout;
  EXPECT_EQ(layout.file_size, file.size());
  // The four are ftyp, moov, free and mdat, so index 2 is the padding between moov and the media
  // data.
  ASSERT_EQ(layout.top_level.size(), 4u);
  EXPECT_EQ(layout.top_level[2].type, box::kFree);
  EXPECT_EQ(layout.top_level[2].offset, file_ftyp.size() + moov_box.size());
  EXPECT_EQ(layout.moov.offset, file_ftyp.size());
  EXPECT_EQ(layout.moov.size, moov_box.size());
  ASSERT_EQ(layout.moov_children.size(), 4u);

  // Offsets count from the start of the file, and the 8 is the moov header. With it, the first
  // child of moov starts at ftyp.size() + 8.
  const uint64_t udta_at = file_ftyp.size() + 8 + header_mvhd.size() + trak1.size() + trak2.size();
  const uint64_t trak1_at = file_ftyp.size() + 8 + header_mvhd.size();
  ASSERT_EQ(layout.chunk_offset_tables.size(), 2u);
  EXPECT_EQ(layout.chunk_offset_tables[0].box.type, box::kStco);
  // The 32 is the four parent headers, 4 * 8 bytes, that come before the table.
  EXPECT_EQ(layout.chunk_offset_tables[0].box.offset, trak1_at + 32);
  EXPECT_EQ(layout.chunk_offset_tables[1].box.type, box::kCo64);
  // trak, mdia, minf, stbl: each 8 bytes of header before the next.
  ASSERT_EQ(layout.chunk_offset_tables[0].parents.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    // The parents are listed from the outside in: trak at +0, mdia at +8, minf at +16 and stbl at
    // +24.
    EXPECT_EQ(layout.chunk_offset_tables[0].parents[i].offset, trak1_at + 8 * i);
  }

  ASSERT_TRUE(layout.tag);
  const TagLocation& at = *layout.tag;
  EXPECT_EQ(at.udta.offset, udta_at);
  EXPECT_EQ(at.udta.size, udta.size());
  ASSERT_EQ(at.udta_children.size(), 2u);
  EXPECT_EQ(slice(file, at.udta_children[0]), cprt);
  // An index into udta_children, where cprt is 0 and the meta box is 1.
  EXPECT_EQ(at.meta_index, 1u);
  ASSERT_TRUE(at.meta);
  EXPECT_EQ(at.meta->meta.offset, udta_at + 8 + cprt.size());
  EXPECT_TRUE(at.meta->is_full_box);
  ASSERT_EQ(at.meta->children.size(), 3u);
  EXPECT_EQ(slice(file, at.meta->children[0]), hdlr());
  EXPECT_EQ(slice(file, at.meta->children[2]), pad);
  // This is also an index into the children of meta: hdlr is 0, ilst is 1 and the padding is 2.
  ASSERT_EQ(at.meta->ilst, 1u);
  // The 12 is the 8-byte box header plus the 4 bytes of version and flags that a full-box meta has
  // before its first child.
  EXPECT_EQ(at.meta->children[1].offset, at.meta->meta.offset + 12 + hdlr().size());
  EXPECT_EQ(slice(file, at.meta->children[1]), ilst_box);
  // The tag keeps its own copy of the ilst, with no file position in it.
  ASSERT_TRUE(structure->ilst);
  // Offset 8 is just past the header of the ilst itself. In the file the item sits much further
  // in, so a larger value here would mean that a file position had leaked into the tag.
  EXPECT_EQ(structure->ilst->items().front().header.offset, 8u);
}

// None of these files has an ilst, so the choice of meta rests on the handler alone. With no
// matching handler, both the index and the meta location stay empty, although the udta is still
// recorded.
TEST(Mp4Structure, TheMetaANewIlstGoesIntoIsTheOneWithTheMetadataHandler) {
  // After the version word come a zero field, the handler type "ID32", 12 reserved bytes and an
  // empty, zero-terminated name.
  const Bytes other_handler =
      full_box("hdlr", 0, cat({be32(0), text("ID32"), Bytes(12, 0), Bytes(1, 0)}));
  const Bytes id3_meta = meta(other_handler);
  const Bytes itunes_meta = meta(hdlr());
  struct Case {
    const char* name;
    Bytes udta;
    std::optional<size_t> meta_index;
  };
  // The first row puts the foreign meta at index 0, so a reader that simply took the first meta
  // would report 0 instead of 1.
  const Case cases[] = {
      {"mdir after another handler", box("udta", cat({id3_meta, itunes_meta})), 1},
      {"only another handler", box("udta", id3_meta), std::nullopt},
      {"no meta", box("udta", box("cprt", text("c"))), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto structure = read_structure(cat({ftyp(), moov({mvhd(), c.udta}), media()}));
    ASSERT_TRUE(structure) << structure.error().text();
    ASSERT_TRUE(structure->layout.tag);
    EXPECT_EQ(structure->layout.tag->meta_index, c.meta_index);
    // The index and the location must be set or empty together.
    EXPECT_EQ(structure->layout.tag->meta.has_value(), c.meta_index.has_value());
    EXPECT_FALSE(structure->ilst);
  }
}

// Neither meta here has an hdlr box, so this also checks that an ilst is found without one. The
// flags value 1 is nonzero so that a kept value can be told from a default of 0.
TEST(Mp4Structure, MetaVersionAndFlagsAreKept) {
  const Bytes ilst_box = box("ilst", title_and_track());
  const Bytes file =
      cat({ftyp(), moov({mvhd(), box("udta", box("meta", cat({be32(0x00000001), ilst_box})))})});
  auto structure = read_structure(file);
  ASSERT_TRUE(structure) << structure.error().text();
  ASSERT_TRUE(structure->ilst);
  EXPECT_TRUE(structure->layout.tag->meta->is_full_box);
  EXPECT_EQ(structure->layout.tag->meta->version_flags, 1u);

  // Here the ilst header follows the meta header directly. Skipping 4 bytes for a version word
  // would misread the size and type of the ilst.
  const Bytes quicktime = cat({ftyp(), moov({mvhd(), box("udta", meta(ilst_box, false))})});
  auto without = read_structure(quicktime);
  ASSERT_TRUE(without) << without.error().text();
  ASSERT_TRUE(without->ilst);
  EXPECT_FALSE(without->layout.tag->meta->is_full_box);
  expect_title_and_track(without->ilst->to_generic());
}

TEST(Mp4Structure, TracksTooLargeToLoadHaveTheirChunkOffsetsFoundOnTheStream) {
  Limits small;
  small.moov_in_memory = 200;
  // The 300 bytes of padding alone push the trak over the 200-byte limit set above, while its stco
  // remains a small box that must be found inside it.
  const Bytes big_trak = trak_with(cat({stco(0), box("free", Bytes(300, 0))}));
  const Bytes file = cat({ftyp(), moov({mvhd(), big_trak, tagged_udta()}), media()});
  auto structure = read_structure(file, {}, small);
  ASSERT_TRUE(structure) << structure.error().text();
  ASSERT_EQ(structure->layout.chunk_offset_tables.size(), 1u);
  const ChunkOffsetTable& table = structure->layout.chunk_offset_tables[0];
  EXPECT_EQ(table.box.type, box::kStco);
  ASSERT_EQ(table.parents.size(), 4u);
  EXPECT_EQ(table.parents[0].type, box::kTrak);
  EXPECT_EQ(table.parents[3].type, box::kStbl);
  // Cutting the recorded range out of the file and comparing it with a fresh stco checks offset
  // and size together.
  EXPECT_EQ(slice(file, table.box), stco(0));
  expect_title_and_track(structure->ilst->to_generic());
}

// A file without a tag is still a valid MP4 file: the read succeeds with an empty tag list. In the
// last row the ilst is in the second udta, after an empty first one, and is not reported.
TEST(Mp4Structure, FilesWithoutAnIlstHaveNoTag) {
  const Spelling cases[] = {
      {"no udta", cat({ftyp(), moov({mvhd()})})},
      {"udta without meta", cat({ftyp(), moov({mvhd(), box("udta", box("cprt", {}))})})},
      {"meta without ilst", cat({ftyp(), moov({mvhd(), box("udta", meta(hdlr()))})})},
      {"ilst only in a second udta", cat({ftyp(), moov({mvhd(), box("udta", {}), tagged_udta()})})},
  };
  for (const Spelling& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = read_bytes(c.file);
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(result->file_type, FileType::Mp4);
    EXPECT_TRUE(result->tags.empty());
  }

  // An ilst that exists but holds no items does count as a tag, so one tag comes back with an
  // empty item list.
  auto empty = read_bytes(cat({ftyp(), moov({mvhd(), udta_with(ilst({}))})}));
  ASSERT_TRUE(empty);
  ASSERT_EQ(empty->tags.size(), 1u);
  EXPECT_TRUE(empty->tags[0]->to_generic().items.empty());

  // The file does carry a tag here; the empty result comes from the option alone.
  ReadOptions no_tags;
  no_tags.read_tags = false;
  auto untagged = read_bytes(cat({ftyp(), moov({mvhd(), tagged_udta()})}), no_tags);
  ASSERT_TRUE(untagged);
  EXPECT_TRUE(untagged->tags.empty());
}

TEST(Mp4Structure, BrokenStructuresFailTheRead) {
  // The size field claims 4000 bytes, but only the mvhd follows, so the box runs past the end of
  // the file.
  const Bytes raw_moov_past = cat({be32(4000), text("moov"), mvhd()});
  struct Case {
    const char* name;
    Bytes file;
    std::string text;
  };
  // The texts are compared in full, so each row also pins which check reports the damage. The mvhd
  // with 12 bytes after its version word, for instance, ends before the duration: version 0 has
  // three 4-byte fields in front of it. The last row shows that damage deep inside a track fails a
  // read of the tags too.
  const Case cases[] = {
      {"empty file", {}, "MP4 Atom: Expected an ftyp atom at the start of the file"},
      {"moov first", cat({moov({mvhd()}), ftyp()}),
       "MP4 Atom: Expected an ftyp atom at the start of the file"},
      {"ftyp without brand and version", cat({box("ftyp", text("M4A ")), moov({mvhd()})}),
       "MP4 Atom: ftyp atom is too short"},
      {"no moov", cat({ftyp(), media()}), "Mp4: File contains no moov atom"},
      {"no mvhd", cat({ftyp(), moov({tagged_udta()})}), "Mp4: moov atom contains no mvhd atom"},
      {"mvhd of an unknown version",
       cat({ftyp(), moov({full_box("mvhd", 0x02000000, Bytes(120, 0))})}),
       "MP4 Atom: Invalid mvhd atom"},
      {"mvhd too short for its duration", cat({ftyp(), moov({full_box("mvhd", 0, Bytes(12, 0))})}),
       "MP4 Atom: Invalid mvhd atom"},
      {"moov past the end of the file", cat({ftyp(), raw_moov_past}),
       "MP4 Atom: Atom extends past its parent"},
      {"top-level box smaller than its header",
       cat({ftyp(), be32(3), text("free"), moov({mvhd()})}),
       "MP4 Atom: Atom size is smaller than its header"},
      {"moov child past moov", cat({ftyp(), box("moov", cat({mvhd(), be32(99), text("trak")}))}),
       "MP4 Atom: Atom extends past its parent"},
      {"damage inside a track",
       cat({ftyp(), moov({mvhd(), box("trak", box("mdia", cat({be32(50), text("minf")})))})}),
       "MP4 Atom: Atom extends past its parent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = read_bytes(c.file);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), c.text);
  }
}

// The head ends on a box boundary, so a cut exactly there is a complete file without media and
// passes in both modes. Shorter cuts lose part of ftyp or moov and fail in both. Longer ones
// damage only the final mdat, which the default mode accepts and the strict mode rejects. The
// uncut file is not part of the loop.
TEST(Mp4Structure, TruncationFailsInsideMoovAndOnlyStrictlyInTheLastMdat) {
  const Bytes head = cat({ftyp(), moov({mvhd(), tagged_udta()})});
  const Bytes file = cat({head, box("mdat", Bytes(64, 0xEE))});
  ReadOptions strict;
  strict.parsing_mode = ParsingMode::Strict;
  for (size_t length = 0; length < file.size(); ++length) {
    SCOPED_TRACE(length);
    const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
    auto result = read_bytes(cut);
    // A cut inside the mdat header leaves a few stray bytes, also tolerated.
    EXPECT_EQ(result.has_value(), length >= head.size());
    if (result) expect_title_and_track(result->tags.at(0)->to_generic());
    EXPECT_EQ(read_bytes(cut, strict).has_value(), length == head.size());
  }
}

TEST(Mp4Structure, StrayBytesAfterTheLastBoxFailOnlyAStrictRead) {
  // Three bytes cannot hold the 8 bytes of size and type that a box header needs.
  const Bytes file = cat({ftyp(), moov({mvhd(), tagged_udta()}), Bytes{0, 0, 1}});
  EXPECT_TRUE(read_bytes(file));
  ReadOptions strict;
  strict.parsing_mode = ParsingMode::Strict;
  auto result = read_bytes(file, strict);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "MP4 Atom: Atom header is incomplete");
}

// Wraps the table in the given number of mdia boxes inside one trak, leaving out minf and stbl.
// With 2 levels the path is trak, mdia, mdia, stco.
Bytes nested_mdia(int levels) {
  Bytes inner = stco(0);
  for (int i = 0; i < levels; ++i) inner = box("mdia", inner);
  return cat({ftyp(), moov({mvhd(), box("trak", inner), tagged_udta()})});
}

// The two depths lie on either side of the cap without pinning its exact value. The table found at
// 20 levels shows that the walk went all the way down rather than stopping early.
TEST(Mp4Structure, NestingDepthIsCapped) {
  auto allowed = read_structure(nested_mdia(20));
  ASSERT_TRUE(allowed) << allowed.error().text();
  EXPECT_EQ(allowed->layout.chunk_offset_tables.size(), 1u);

  auto too_deep = read_structure(nested_mdia(100));
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error().text(), "MP4 Atom: Atoms are nested too deeply");
}

// The boxes are empty, so 70000 of them take just 560000 bytes: the number of boxes triggers the
// error, not the amount of data. It is tried once inside an ilst and once at the top level of the
// file.
TEST(Mp4Structure, BoxCountIsCapped) {
  const Bytes empty_item = box("xyzw", {});
  Bytes many;
  for (int i = 0; i < 70000; ++i) many.insert(many.end(), empty_item.begin(), empty_item.end());
  auto result = read_bytes(cat({ftyp(), moov({mvhd(), udta_with(box("ilst", many))})}));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "MP4 Atom: Too many atoms");

  const Bytes empty_free = box("free", {});
  Bytes top;
  for (int i = 0; i < 70000; ++i) top.insert(top.end(), empty_free.begin(), empty_free.end());
  auto top_result = read_bytes(cat({ftyp(), top, moov({mvhd()})}));
  ASSERT_FALSE(top_result);
  EXPECT_EQ(top_result.error().text(), "MP4 Atom: Too many atoms");
}

TEST(Mp4Structure, MoovAfterAHugeMdatIsReachedBySeekingPastIt) {
  // 5 GiB of media data: the 64-bit size form, and far more than could be read.
  const uint64_t media_size = uint64_t{5} << 30;
  Bytes large_size;
  // The stored size includes the 16-byte header: 4 bytes of size field holding 1, 4 of type and
  // these 8. Leaving out the 16 would put the end of the mdat 16 bytes before moov.
  put_be(large_size, 16 + media_size, 8);
  const Bytes head = cat({ftyp(), be32(1), text("mdat"), large_size});
  const Bytes tail = moov({mvhd(), tagged_udta()});
  SparseStream sparse(head, media_size, tail);
  // Sits between the reader and the sparse stream, so it sees each read the reader makes.
  engine::testing::CountingStream counting(sparse);

  auto result = read_mp4_file(counting, {});
  ASSERT_TRUE(result) << result.error().text();
  ASSERT_EQ(result->tags.size(), 1u);
  expect_title_and_track(result->tags[0]->to_generic());
  // Reading even a small part of the zeros would break this bound; the slack covers header reads
  // that fetch more bytes than the header has.
  EXPECT_LT(counting.bytes_read(), head.size() + tail.size() + 2 * kMaxHeaderSize);
  // ftyp, the mdat header, the moov header and moov itself.
  EXPECT_LE(counting.reads(), 4u);
}

// A first clean run counts the reads, then one run per read makes just that read fail. The
// stream's own error must come out unchanged, not be taken for the end of the file or turned into
// a format error.
TEST(Mp4Structure, EveryFailedReadOfTheStreamFailsTheRead) {
  const Bytes file = cat({ftyp(), box("free", {}), media(), moov({mvhd(), tagged_udta()})});
  uint64_t reads = 0;
  {
    SpanStream span(file);
    engine::testing::CountingStream counting(span);
    ASSERT_TRUE(read_mp4_file(counting, {}));
    reads = counting.reads();
  }
  // Guards against a loop that would pass because it had next to nothing to try.
  ASSERT_GT(reads, 2u);
  for (uint64_t failing = 1; failing <= reads; ++failing) {
    SCOPED_TRACE(failing);
    SpanStream span(file);
    engine::testing::CountingStream counting(span);
    // Reads are numbered from 1, matching the start of the loop.
    counting.fail_read_number(failing);
    auto result = read_mp4_file(counting, {});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), ErrorKind::Io);
    EXPECT_EQ(result.error().text(), "Input/output error (os error 5)");
  }
}

}  // namespace
}  // namespace tagsmith::engine::mp4::testing
