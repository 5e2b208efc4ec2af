// Saves of real files, checked by independent tools: ffmpeg finds every
// audio packet where it was and decodes the same audio, ffprobe opens the
// file, mutagen and exiftool read the fields written (and none after a
// clear); our own reader agrees.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <map>
#include <set>

#include "external_tools.h"
#include "save_helpers.h"
#include "support/fixtures.h"
#include "support/record_edit.h"

namespace tagsmith::engine::mp4::testing {
namespace {

using engine::testing::fixture_bytes;

// Every MP4 fixture but the one stored with its zeros elided (co64_test.cpp).
std::vector<std::string> mp4_fixtures() {
  std::vector<std::string> names;
  for (const auto& entry :
       std::filesystem::directory_iterator(engine::testing::fixture_path("m4a"))) {
    const std::string name = entry.path().filename().string();
    const bool mp4 = name.ends_with(".m4a") || name.ends_with(".mp4") || name.ends_with(".mov");
    if (entry.is_regular_file() && mp4 && name != "write-co64-elided.m4a") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A full record merged as the record merge does it, field by field.
void apply_record(NativeTag& tag, const Bytes& cover) {
  static const std::vector<engine::testing::RecordField> kRecord{
      {{ItemKey::TrackTitle, "New title \xE2\x9C\x93"}},
      {{ItemKey::TrackArtist, "Ann"}, {ItemKey::TrackArtists, "Ann, Ben"}},
      {{ItemKey::AlbumTitle, "New album"}},
      {{ItemKey::Year, "2024"}, {ItemKey::RecordingDate, "2024"}},
      {{ItemKey::Genre, "Jazz"}},
      {{ItemKey::TrackNumber, "3"}},
      {{ItemKey::TrackTotal, "12"}},
      {{ItemKey::DiscNumber, "1"}},
      {{ItemKey::DiscTotal, "2"}},
      {{ItemKey::AlbumArtist, "Band"}},
      {{ItemKey::Comment, "New comment"}},
  };
  engine::testing::merge_record_fields(tag, kRecord);
  tag.remove_pictures([](uint32_t type) { return type == 3; });
  Picture picture;
  picture.type_code = 3;
  picture.mime = MimeType::known(MimeType::Kind::Png);
  picture.data = cover;
  tag.add_picture(std::move(picture), PicturePlace::First);
}

// mutagen's reading: "key=value" per value, keys as UTF-8, pairs as N/M,
// covers as "<image format>:<size>".
const char* const kMutagenScript = R"(
import sys
from mutagen.mp4 import MP4
for path in sys.argv[1:]:
    print("file=" + path)
    tags = MP4(path).tags
    for key in sorted(tags.keys()) if tags is not None else []:
        for value in tags[key]:
            if key == "covr":
                value = "%d:%d" % (value.imageformat, len(value))
            elif isinstance(value, tuple):
                value = "%d/%d" % value
            elif isinstance(value, bytes):
                value = value.decode("utf-8")
            print("%s=%s" % (key, value))
)";

std::map<std::string, std::set<std::string>> mutagen_fields(const std::vector<std::string>& paths) {
  const auto run = run_command(python_command(kMutagenScript, paths) + " 2>&1");
  EXPECT_EQ(run.status, 0) << run.output;
  std::map<std::string, std::set<std::string>> fields;
  std::string current;
  for (const std::string& line : engine::testing::lines_of(run.output)) {
    if (line.starts_with("file=")) {
      current = line.substr(5);
      fields[current];
    } else {
      fields[current].insert(line);
    }
  }
  return fields;
}

// exiftool's JSON for each file, as text.
std::map<std::string, std::string> exiftool_json(const std::vector<std::string>& paths) {
  std::string command = "exiftool -j -G1";
  for (const std::string& path : paths) {
    command += ' ';
    command += quoted(path);
  }
  // Its summary goes to standard error, which would break into the JSON.
  const auto run = run_command(command + " 2>/dev/null");
  std::map<std::string, std::string> json;
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string marker = "\"SourceFile\": \"" + paths[i] + "\"";
    const size_t start = run.output.find(marker);
    EXPECT_NE(start, std::string::npos) << run.output;
    if (start == std::string::npos) continue;
    const size_t end = run.output.find("\"SourceFile\"", start + marker.size());
    json[paths[i]] = run.output.substr(start, end == std::string::npos ? end : end - start);
  }
  return json;
}

const std::set<std::string> kWrittenByMutagen = {
    "\xC2\xA9nam=New title \xE2\x9C\x93",
    "\xC2\xA9"
    "ART=Ann",
    "----:com.apple.iTunes:ARTISTS=Ann, Ben",
    "\xC2\xA9"
    "alb=New album",
    "\xC2\xA9"
    "day=2024",
    "\xC2\xA9gen=Jazz",
    "trkn=3/12",
    "disk=1/2",
    "aART=Band",
    "\xC2\xA9"
    "cmt=New comment",
};

const char* const kWrittenByExiftool[] = {
    R"("ItemList:Title": "New title )"
    "\xE2\x9C\x93"
    R"(")",
    R"("ItemList:Artist": "Ann")",
    R"("iTunes:Artists": "Ann, Ben")",
    R"("ItemList:Album": "New album")",
    R"("ItemList:ContentCreateDate": 2024)",
    R"("ItemList:Genre": "Jazz")",
    R"("ItemList:TrackNumber": "3 of 12")",
    R"("ItemList:DiskNumber": "1 of 2")",
    R"("ItemList:AlbumArtist": "Band")",
    R"("ItemList:Comment": "New comment")",
};

// What ffmpeg and ffprobe make of one fixture and its two saves.
struct FfmpegChecks {
  std::optional<AudioDigest> original, written, cleared;
  CommandResult written_probe, cleared_probe;
};

FfmpegChecks run_ffmpeg_checks(std::string original, std::string written, std::string cleared) {
  return {audio_digest(original, original), audio_digest(written, written),
          audio_digest(cleared, cleared), ffprobe_errors(written), ffprobe_errors(cleared)};
}

TEST(Mp4SavedFixtures, IndependentToolsReadTheSavedFilesAndTheirAudioIsUnchanged) {
  if (auto missing = missing_tools({"ffmpeg", "ffprobe", "exiftool"}, {"mutagen.mp4"})) {
    return skip_or_fail(*missing);
  }
  const Bytes cover = fixture_bytes("m4a/pictures/front.png");
  const TempDir dir("mp4");
  std::vector<std::string> written, cleared;
  std::vector<std::future<FfmpegChecks>> checks;
  const std::vector<std::string> names = mp4_fixtures();
  EXPECT_GE(names.size(), 20u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const Bytes file = fixture_bytes("m4a/" + name);
    auto with_record = save_edited(file, [&](NativeTag& tag) { apply_record(tag, cover); });
    ASSERT_TRUE(with_record) << with_record.error().text();
    auto without = save_cleared(with_record->bytes);
    ASSERT_TRUE(without) << without.error().text();

    const auto view = read_generic(with_record->bytes);
    EXPECT_EQ(texts_of(view, ItemKey::TrackNumber), std::vector<std::string>{"3"});
    EXPECT_EQ(texts_of(view, ItemKey::Genre), std::vector<std::string>{"Jazz"});
    ASSERT_EQ(view.pictures.size(), 1u);
    EXPECT_EQ(view.pictures[0].data, cover);
    EXPECT_TRUE(read_generic(without->bytes).items.empty());

    written.push_back(dir.write("written-" + name, with_record->bytes));
    cleared.push_back(dir.write("cleared-" + name, without->bytes));
    checks.push_back(std::async(std::launch::async, run_ffmpeg_checks,
                                dir.write("original-" + name, file), written.back(),
                                cleared.back()));
  }
  for (size_t i = 0; i < checks.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const FfmpegChecks result = checks[i].get();
    ASSERT_TRUE(result.original && result.written && result.cleared);
    // Several packets per stream, so that the first and the last differ.
    EXPECT_GE(result.original->packet_count, 2u);
    EXPECT_EQ(result.written, result.original);
    EXPECT_EQ(result.cleared, result.original);
    for (const CommandResult& probe : {result.written_probe, result.cleared_probe}) {
      EXPECT_EQ(probe.status, 0);
      EXPECT_EQ(probe.output, "");
    }
  }

  // mutagen and exiftool do not read the QuickTime form of meta (no version
  // and flags), which a save keeps as it was.
  auto readable = [](std::vector<std::string> paths) {
    std::erase_if(
        paths, [](const std::string& path) { return path.ends_with("meta-without-version.m4a"); });
    return paths;
  };
  written = readable(written);
  cleared = readable(cleared);
  auto fields = mutagen_fields(written);
  auto json = exiftool_json(written);
  for (const std::string& path : written) {
    SCOPED_TRACE(path);
    std::set<std::string> missing = kWrittenByMutagen;
    for (const std::string& field : fields[path]) missing.erase(field);
    EXPECT_TRUE(missing.empty()) << "mutagen misses " << *missing.begin();
    EXPECT_TRUE(fields[path].contains("covr=14:" + std::to_string(cover.size())));
    // One cover, and genre as text only: a numeric gnre went with the old genre.
    for (const std::string& field : fields[path]) {
      EXPECT_FALSE(field.starts_with("gnre=")) << field;
      if (field.starts_with("covr=")) {
        EXPECT_EQ(field, "covr=14:" + std::to_string(cover.size()));
      }
    }
    for (const char* field : kWrittenByExiftool) {
      EXPECT_NE(json[path].find(field), std::string::npos) << field << "\n" << json[path];
    }
    EXPECT_NE(
        json[path].find("\"ItemList:CoverArt\": \"(Binary data " + std::to_string(cover.size())),
        std::string::npos);
    EXPECT_EQ(json[path].find("Warning"), std::string::npos) << json[path];
  }
  fields = mutagen_fields(cleared);
  json = exiftool_json(cleared);
  for (const std::string& path : cleared) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(fields[path].empty());
    EXPECT_EQ(json[path].find("\"ItemList:"), std::string::npos) << json[path];
    EXPECT_EQ(json[path].find("Warning"), std::string::npos) << json[path];
  }
}

TEST(Mp4SavedFixtures, FreeSpaceThatTaggersLeaveIsUsedWithoutMovingTheMedia) {
  struct Case {
    const char* fixture;
    std::string title;
    size_t splices;  // ilst and free; or moov's size and udta up to the free box
  };
  const Case cases[] = {
      // mutagen leaves about 1 kB of free space after the ilst.
      {"write-meta-free-space.m4a", std::string(900, 'm'), 1},
      // ffmpeg leaves an 8-byte free box between moov and mdat: exactly the
      // growth of this title.
      {"write-faststart-two-tracks.m4a",
       "Write title"
       "ABCDEFGH",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const Bytes file = fixture_bytes(std::string("m4a/") + c.fixture);
    auto saved = save_edited(file, set_text(ItemKey::TrackTitle, c.title));
    ASSERT_TRUE(saved) << saved.error().text();
    EXPECT_EQ(saved->plan.splices.size(), c.splices);
    EXPECT_EQ(saved->bytes.size(), file.size());
    auto before = read_structure(file);
    auto after = read_structure(saved->bytes);
    ASSERT_TRUE(before && after);
    const BoxHeader& media = before->layout.top_level.back();
    ASSERT_EQ(media.type, box::kMdat);
    for (const Splice& splice : saved->plan.splices) {
      EXPECT_LE(splice.range.end(), before->layout.moov.end() + 8);
    }
    EXPECT_EQ(after->layout.top_level.back().offset, media.offset);
    EXPECT_EQ(texts_of(after->ilst->to_generic(), ItemKey::TrackTitle),
              std::vector<std::string>{c.title});
  }
}

}  // namespace
}  // namespace tagsmith::engine::mp4::testing
