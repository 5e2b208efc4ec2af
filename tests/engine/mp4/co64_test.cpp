// Chunk offsets near 2^32: when moov grows in front of the media, an stco
// whose entries would pass 32 bits becomes a co64, which makes moov larger
// still. Files of about 4 GiB held sparse: a head, a run of zeros that is
// never stored, and a tail.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "engine/io/file_stream.h"
#include "external_tools.h"
#include "item_names.h"
#include "layout_builder.h"
#include "planned_stream.h"
#include "save_helpers.h"
#include "sparse_stream.h"
#include "support/fixtures.h"

namespace tagsmith::engine::mp4::testing {
namespace {

constexpr uint64_t k4G = uint64_t{1} << 32;
constexpr uint64_t kTailAt = k4G - 4096;
constexpr uint64_t kTailSize = 4096 + 64;

uint8_t tail_byte(uint64_t position) {
  return static_cast<uint8_t>((position * 7) >> 3);
}

struct SparseFile {
  Bytes head;
  uint64_t zeros;
  Bytes tail;
  SparseStream stream() const { return SparseStream(head, zeros, tail); }
};

// ftyp, moov with one track per entry list (stco), and a 64-bit mdat whose
// payload ends in the tail.
SparseFile sparse_file(const std::vector<std::vector<uint64_t>>& tracks) {
  Bytes children = mvhd();
  for (const auto& entries : tracks)
    children = cat({children, track(chunk_offsets(entries, false))});
  children = cat({children, udta_with(ilst({item(kTitle, {utf8_data("T")})}))});
  Bytes head = cat({ftyp(), box("moov", children)});
  const uint64_t mdat_size = kTailAt + kTailSize - head.size();
  head = cat({head, be32(1), text("mdat")});
  put_be(head, mdat_size, 8);
  Bytes tail(kTailSize);
  for (uint64_t i = 0; i < kTailSize; ++i) tail[i] = tail_byte(kTailAt + i);
  return {head, kTailAt - head.size(), tail};
}

struct Planned {
  EditPlan plan;
  std::vector<ChunkOffsetTable> tables_after;
  std::vector<std::vector<uint64_t>> entries_after;
};

Result<Planned> plan_title(const SparseFile& file, const std::string& title) {
  auto source = file.stream();
  auto result = read_mp4_file(source, {});
  if (!result) return unexpected(std::move(result).error());
  primary_tag(*result).insert_item(text_item(ItemKey::TrackTitle, title));
  auto plan = result->layout->plan_save({FileType::Mp4, result->tags, source, WriteOptions{}});
  if (!plan) return unexpected(std::move(plan).error());
  Planned planned{std::move(*plan), {}, {}};
  PlannedStream after(source, planned.plan);
  auto structure = read_mp4_structure(after, {});
  if (!structure) return unexpected(std::move(structure).error());
  auto tag = structure->ilst->to_generic();
  EXPECT_EQ(texts_of(tag, ItemKey::TrackTitle), std::vector<std::string>{title});
  for (const ChunkOffsetTable& table : structure->layout.chunk_offset_tables) {
    std::vector<uint8_t> bytes(static_cast<size_t>(table.box.size));
    EXPECT_TRUE(after.seek(table.box.offset) && after.read(bytes));
    BoxHeader local = table.box;
    local.offset = 0;
    planned.entries_after.push_back(table_entries(bytes, local));
  }
  planned.tables_after = structure->layout.chunk_offset_tables;
  // Every chunk still holds the bytes of the tail it pointed at.
  for (const auto& entries : planned.entries_after) {
    for (uint64_t entry : entries) {
      uint8_t byte = 0;
      EXPECT_TRUE(after.seek(entry) && after.read({&byte, 1}));
      const uint64_t old_entry = entry - (planned.plan.result_size() - planned.plan.source_size);
      EXPECT_EQ(byte, tail_byte(old_entry)) << entry;
    }
  }
  return planned;
}

TEST(Mp4Co64, StcoTablesBecomeCo64UntilEveryEntryFits) {
  const std::string title(200, 'x');
  // How much moov grows for the new title when no table changes.
  auto dry = plan_title(sparse_file({{kTailAt, kTailAt + 64}, {kTailAt + 32}}), title);
  ASSERT_TRUE(dry) << dry.error().text();
  const uint64_t growth = dry->plan.result_size() - dry->plan.source_size;
  for (const auto& table : dry->tables_after) EXPECT_EQ(table.box.type, box::kStco);

  // Track 2 passes 2^32 with that growth and becomes a co64 (4 bytes more
  // per entry); only then does track 1 pass it too. Track 3 stays below.
  const uint64_t first_max = k4G - growth - 2;
  const uint64_t second_max = k4G - growth + 1;
  const std::vector<std::vector<uint64_t>> tracks{
      {kTailAt, kTailAt + 64, first_max}, {kTailAt + 32, second_max}, {kTailAt + 96}};
  auto planned = plan_title(sparse_file(tracks), title);
  ASSERT_TRUE(planned) << planned.error().text();
  const uint64_t total = planned->plan.result_size() - planned->plan.source_size;
  EXPECT_EQ(total, growth + 4 * 3 + 4 * 2);
  ASSERT_EQ(planned->tables_after.size(), 3u);
  const FourCC expected_types[] = {box::kCo64, box::kCo64, box::kStco};
  for (size_t t = 0; t < 3; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(planned->tables_after[t].box.type, expected_types[t]);
    std::vector<uint64_t> moved;
    for (uint64_t entry : tracks[t]) moved.push_back(entry + total);
    EXPECT_EQ(planned->entries_after[t], moved);
  }
}

// The fixture stores a file of almost 4 GiB without the zeros that follow its
// 64-bit mdat header; the header's size says how many there are.
SparseFile elided_fixture() {
  const Bytes stored = engine::testing::fixture_bytes("m4a/write-co64-elided.m4a");
  auto structure = read_structure(stored);
  EXPECT_TRUE(structure) << structure.error().text();
  if (!structure) return {};
  const BoxHeader& mdat = structure->layout.top_level.back();
  EXPECT_EQ(mdat.type, box::kMdat);
  const auto split = static_cast<std::ptrdiff_t>(mdat.payload_offset());
  return {Bytes(stored.begin(), stored.begin() + split), mdat.end() - stored.size(),
          Bytes(stored.begin() + split, stored.end())};
}

// Whether the temporary folder keeps a run of zeros that was never written
// out of the disk (a file of almost 4 GiB must not fill it).
bool holds_sparse_files(const TempDir& dir) {
  const std::string path = dir.file("sparse-probe");
  {
    std::ofstream out(path, std::ios::binary);
    out.seekp(64 << 20);
    out.put('x');
  }
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && info.st_blocks * 512 < (1 << 20);
}

// Writes a sparse file on disk: the head, a hole, the tail.
std::string write_sparse(const TempDir& dir, const std::string& name, const SparseFile& file) {
  const std::string path = dir.file(name);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.head.data()),
            static_cast<std::streamsize>(file.head.size()));
  out.seekp(static_cast<std::streamoff>(file.head.size() + file.zeros));
  out.write(reinterpret_cast<const char*>(file.tail.data()),
            static_cast<std::streamsize>(file.tail.size()));
  EXPECT_TRUE(out.good());
  return path;
}

TEST(Mp4Co64, ARealFileOfAlmost4GiBStaysPlayableWhenItsTablesBecomeCo64) {
  if (auto missing = missing_tools({"ffmpeg", "ffprobe"}, {"mutagen.mp4"})) {
    return skip_or_fail(*missing);
  }
  const SparseFile file = elided_fixture();
  // Just under 4 GiB, with chunks a few hundred bytes below 2^32.
  ASSERT_GT(file.head.size() + file.zeros + file.tail.size(), k4G - 4096);
  auto source = file.stream();
  auto result = read_mp4_file(source, {});
  ASSERT_TRUE(result) << result.error().text();
  primary_tag(*result).insert_item(text_item(ItemKey::TrackTitle, std::string(3000, 'c')));
  auto plan = result->layout->plan_save({FileType::Mp4, result->tags, source, WriteOptions{}});
  ASSERT_TRUE(plan) << plan.error().text();
  // Everything the save changes lies before the zeros: the new file is the
  // new head, the same zeros and the same tail.
  EditPlan head_plan = *plan;
  head_plan.source_size = file.head.size();
  for (const Splice& splice : plan->splices) ASSERT_LE(splice.range.end(), file.head.size());
  auto head = apply_plan_to_bytes(file.head, head_plan);
  ASSERT_TRUE(head) << head.error().text();
  const SparseFile saved{*head, file.zeros, file.tail};

  TempDir dir;
  if (!holds_sparse_files(dir)) GTEST_SKIP() << "the temporary folder does not keep files sparse";
  const std::string before = write_sparse(dir, "before.m4a", file);
  const std::string after = write_sparse(dir, "after.m4a", saved);
  auto on_disk = FileStream::open_read(after);
  ASSERT_TRUE(on_disk);
  auto structure = read_mp4_structure(*on_disk, {});
  ASSERT_TRUE(structure) << structure.error().text();
  ASSERT_EQ(structure->layout.chunk_offset_tables.size(), 2u);
  for (const auto& table : structure->layout.chunk_offset_tables) {
    EXPECT_EQ(table.box.type, box::kCo64);
  }
  EXPECT_EQ(ffprobe_errors(after).output, "");
  const auto old_audio = audio_digest(before, dir.file("before"));
  ASSERT_TRUE(old_audio);
  EXPECT_GE(old_audio->packet_count, 2u);
  EXPECT_EQ(audio_digest(after, dir.file("after")), old_audio);
  const auto title =
      run_command(python_command("import sys; from mutagen.mp4 import MP4; "
                                 "print(len(MP4(sys.argv[1]).tags[\"\\xa9nam\"][0]))",
                                 {after}) +
                  " 2>&1");
  EXPECT_EQ(title.output, "3000\n");
}

}  // namespace
}  // namespace tagsmith::engine::mp4::testing
