// RF64 and BW64: WAVE forms with their sizes in a ds64 chunk. Read with the
// ds64 sizes; saved with the tag in an ID3 chunk and only the 64-bit form
// size in ds64 rewritten; and, from the ffmpeg fixtures, decoded by ffmpeg
// the same before and after with ffprobe seeing the tag.
#include <gtest/gtest.h>

#include <string>

#include "engine/io/memory_stream.h"
#include "engine/riff/wav_file.h"
#include "mpeg/read_check.h"
#include "riff/chunk_bytes.h"
#include "save/fake_tag.h"
#include "support/decoded_audio.h"
#include "support/fixtures.h"
#include "support/layout_saving.h"
#include "support/temp_dir.h"
#include "support/tool_runs.h"

namespace tagsmith::engine {
namespace {

using testing::Bytes;
using testing::concat;
using testing::filled;
using testing::fmt_chunk;
using testing::id3v2_tag;
using testing::riff_chunk;
using testing::text_bytes;

Bytes u32le(uint32_t v) {
  return testing::u32(v, testing::Order::Little);
}

Bytes u64le(uint64_t v) {
  Bytes out;
  for (int shift = 0; shift < 64; shift += 8) out.push_back(uint8_t(v >> shift));
  return out;
}

uint64_t u64_at(const Bytes& bytes, size_t offset) {
  uint64_t v = 0;
  for (size_t i = 0; i < 8; ++i) v |= uint64_t{bytes[offset + i]} << (8 * i);
  return v;
}

constexpr size_t kFormSizeField = 20;  // in ds64, right after its chunk header
constexpr size_t kDataSizeField = 28;

const Bytes kAudio = filled(101, 0x11);  // odd: the data chunk has a pad byte

// A chunk whose 32-bit size says 0xFFFFFFFF, its payload and pad byte.
Bytes large_chunk(std::string_view id, const Bytes& payload) {
  Bytes out = concat({text_bytes(id), u32le(UINT32_MAX), payload});
  if (payload.size() % 2 != 0) out.push_back(0);
  return out;
}

struct Rf64Parts {
  std::string_view magic = "RF64";
  Bytes before_data;  // chunks between "fmt " and "data"
  Bytes after_data;
  std::vector<std::pair<std::string, uint64_t>> table;
  bool piped = false;  // ds64 sizes left 0, as a pipe leaves them

  Rf64Parts& named(std::string_view name) {
    magic = name;
    return *this;
  }
  Rf64Parts& before(Bytes chunks) {
    before_data = std::move(chunks);
    return *this;
  }
  Rf64Parts& after(Bytes chunks) {
    after_data = std::move(chunks);
    return *this;
  }
  Rf64Parts& sized_in_ds64(std::string id, uint64_t size) {
    table.emplace_back(std::move(id), size);
    return *this;
  }
  Rf64Parts& written_to_a_pipe() {
    piped = true;
    return *this;
  }
};

// An RF64 file: ds64 with the true sizes (form, data, 50 samples), fmt, the
// chunks before the data, data with its size in ds64, the chunks after it.
Bytes rf64(const Rf64Parts& parts) {
  Bytes table = u32le(static_cast<uint32_t>(parts.table.size()));
  for (const auto& [id, size] : parts.table) table = concat({table, text_bytes(id), u64le(size)});
  const Bytes ds64 = riff_chunk(
      "ds64", concat({u64le(0), u64le(parts.piped ? 0 : kAudio.size()), u64le(50), table}));
  Bytes out =
      concat({text_bytes(parts.magic), u32le(UINT32_MAX), text_bytes("WAVE"), ds64, fmt_chunk(),
              parts.before_data, large_chunk("data", kAudio), parts.after_data});
  if (!parts.piped) {
    const Bytes size = u64le(out.size() - 8);
    std::copy(size.begin(), size.end(), out.begin() + kFormSizeField);
  }
  return out;
}

Result<WavScan> scan(const Bytes& bytes) {
  SpanStream stream(bytes);
  return scan_wav_file(stream, {});
}

const Bytes kId3Chunk = riff_chunk("id3 ", id3v2_tag("Stored"));

TEST(Rf64, ReadsTheChunksByTheirDs64Sizes) {
  struct Case {
    std::string name;
    Bytes bytes;
    std::string title;  // "" without an ID3 chunk
    uint64_t data_size = kAudio.size();
  };
  const std::vector<Case> cases{
      {"RF64, an ID3 chunk after the data", rf64(Rf64Parts().after(kId3Chunk)), "Stored"},
      {"BW64, an ID3 chunk after the data", rf64(Rf64Parts().named("BW64").after(kId3Chunk)),
       "Stored"},
      {"an ID3 chunk before the data", rf64(Rf64Parts().before(kId3Chunk)), "Stored"},
      {"a chunk sized by the ds64 table",
       rf64(Rf64Parts()
                .before(large_chunk("bext", filled(30)))
                .after(kId3Chunk)
                .sized_in_ds64("bext", 30)),
       "Stored"},
      {"untagged", rf64(Rf64Parts()), ""},
      // Written to a pipe: the data runs to the end, as in a piped RIFF.
      {"piped, the tag before the data", rf64(Rf64Parts().before(kId3Chunk).written_to_a_pipe()),
       "Stored", kAudio.size() + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = scan(c.bytes);
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(read->result.file_type, FileType::Wav);
    EXPECT_EQ(testing::title_of(read->result, TagFormat::Id3v2), c.title);
    const IffChunk* data = read->form.first("data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->size, c.data_size);
    EXPECT_EQ(read->format.sample_rate, 8000u);
  }
}

TEST(Rf64, FailsWithoutAUsableDs64Chunk) {
  const Bytes header = concat({text_bytes("RF64"), u32le(UINT32_MAX), text_bytes("WAVE")});
  const Bytes body = concat({fmt_chunk(), large_chunk("data", kAudio)});
  const Bytes sizes = concat({u64le(1000), u64le(kAudio.size()), u64le(50)});
  const std::vector<std::pair<std::string, Bytes>> cases{
      {"no ds64 chunk", concat({header, body})},
      {"ds64 after fmt", concat({header, fmt_chunk(), riff_chunk("ds64", concat({sizes, u32le(0)})),
                                 large_chunk("data", kAudio)})},
      {"ds64 shorter than its fields", concat({header, riff_chunk("ds64", sizes), body})},
      {"a table longer than ds64",
       concat({header, riff_chunk("ds64", concat({sizes, u32le(3)})), body})},
      {"ds64 past the end", concat({header, text_bytes("ds64"), u32le(4000), sizes})},
      {"the header alone", header},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    auto read = scan(bytes);
    ASSERT_FALSE(read);
  }
}

// Saves `tag_bytes` as the ID3v2 tag (none: clears it).
Bytes saved(const Bytes& data, const Bytes& tag_bytes) {
  auto read = scan(data);
  EXPECT_TRUE(read) << read.error().text();
  if (!read) return {};
  testing::put_tag(read->result, std::make_unique<testing::FakeTag>(TagFormat::Id3v2, tag_bytes));
  auto save = testing::save_with_layout(data, read->result);
  EXPECT_TRUE(save) << save.error().text();
  return save ? save->bytes : Bytes{};
}

TEST(Rf64, ASaveRewritesTheFormSizeInDs64Only) {
  const Bytes tag = id3v2_tag("New title", 40);
  const Bytes new_chunk = riff_chunk("ID3 ", tag);
  struct Case {
    std::string name;
    Bytes original;
    Bytes expected;  // with the new tag, but for the form size in ds64
  };
  const std::vector<Case> cases{
      {"a chunk added after the data", rf64(Rf64Parts()), rf64(Rf64Parts().after(new_chunk))},
      {"BW64", rf64(Rf64Parts().named("BW64")), rf64(Rf64Parts().named("BW64").after(new_chunk))},
      {"the chunk before the data replaced", rf64(Rf64Parts().before(kId3Chunk)),
       rf64(Rf64Parts().before(new_chunk))},
      {"the chunk after the data replaced", rf64(Rf64Parts().after(kId3Chunk)),
       rf64(Rf64Parts().after(new_chunk))},
      {"piped: the chunk goes before the data", rf64(Rf64Parts().written_to_a_pipe()),
       rf64(Rf64Parts().before(new_chunk).written_to_a_pipe())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes written = saved(c.original, tag);
    ASSERT_EQ(written.size(), c.expected.size());
    // The header's field keeps 0xFFFFFFFF; ds64 holds the new form size and
    // the data size as it was (0 when piped).
    EXPECT_EQ(Bytes(written.begin() + 4, written.begin() + 8), u32le(UINT32_MAX));
    EXPECT_EQ(u64_at(written, kFormSizeField), written.size() - 8);
    EXPECT_EQ(u64_at(written, kDataSizeField), u64_at(c.original, kDataSizeField));
    Bytes expected = c.expected;
    std::copy_n(written.begin() + kFormSizeField, 8, expected.begin() + kFormSizeField);
    EXPECT_EQ(written, expected);

    auto back = scan(written);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(testing::title_of(back->result, TagFormat::Id3v2), "New title");
    EXPECT_EQ(back->form.first("data")->size, scan(c.original)->form.first("data")->size);
  }
}

TEST(Rf64, AClearLeavesTheFileAsBeforeItWasTagged) {
  for (const std::string_view magic : {"RF64", "BW64"}) {
    SCOPED_TRACE(std::string(magic));
    const Bytes untagged = rf64(Rf64Parts().named(magic));
    EXPECT_EQ(saved(rf64(Rf64Parts().named(magic).after(kId3Chunk)), {}), untagged);
    EXPECT_EQ(saved(saved(untagged, id3v2_tag("T", 10)), {}), untagged);
  }
}

// ffprobe's title of a file, "" without one.
std::string ffprobe_title(const std::string& path) {
  const auto run = testing::run_command(
      "ffprobe -v error -show_entries format_tags=title -of default=nw=1:nk=1 " +
      testing::quoted(path));
  EXPECT_EQ(run.status, 0) << path;
  std::string title = run.output;
  while (!title.empty() && title.back() == '\n') title.pop_back();
  return title;
}

TEST(Rf64Fixtures, FfmpegDecodesTheSameAudioAndFfprobeSeesTheTag) {
  if (auto missing = testing::missing_tools({"ffmpeg", "ffprobe"})) {
    return testing::skip_or_fail(*missing);
  }
  struct Case {
    std::string fixture;
    std::string stored_title;
  };
  const std::vector<Case> cases{
      {"wav/rf64-by-ffmpeg.wav", ""},
      {"wav/bw64-patched-from-rf64.wav", ""},
      {"wav/rf64-id3-chunk-appended.wav", "RF64 Title"},
      {"wav/rf64-piped-by-ffmpeg.wav", ""},
  };
  const testing::TempDir dir("rf64");
  std::vector<std::string> originals, tagged, cleared;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Bytes data = testing::fixture_bytes(cases[i].fixture);
    originals.push_back(dir.write(std::to_string(i) + "-original.wav", data));
    tagged.push_back(
        dir.write(std::to_string(i) + "-tagged.wav", saved(data, id3v2_tag("Saved title", 100))));
    cleared.push_back(dir.write(std::to_string(i) + "-cleared.wav", saved(data, {})));
  }
  std::vector<std::string> all = originals;
  all.insert(all.end(), tagged.begin(), tagged.end());
  all.insert(all.end(), cleared.begin(), cleared.end());
  const auto md5s = testing::decoded_md5s(all);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].fixture);
    ASSERT_TRUE(md5s[i]) << "ffmpeg cannot decode the fixture";
    EXPECT_EQ(md5s[cases.size() + i], md5s[i]) << "with a new tag";
    EXPECT_EQ(md5s[2 * cases.size() + i], md5s[i]) << "cleared";
    EXPECT_EQ(ffprobe_title(originals[i]), cases[i].stored_title);
    EXPECT_EQ(ffprobe_title(tagged[i]), "Saved title");
    EXPECT_EQ(ffprobe_title(cleared[i]), "");
  }
  // The fixtures hold audio (the piped one excepted: its ds64 says 0 bytes).
  EXPECT_NE(md5s[0], testing::kNoAudio);
}

}  // namespace
}  // namespace tagsmith::engine
