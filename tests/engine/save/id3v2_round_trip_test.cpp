// The fixtures of the four ID3v2 file types saved with their own ID3v2 tag
// rendered by its format: as read, with a new title, and emptied. They read
// back with the tags the save was given, and ffmpeg decodes the same audio.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/empty_tag.h"
#include "save/decoded_audio.h"
#include "save/save_checks.h"
#include "support/fixtures.h"

namespace tagsmith::engine {
namespace {

using testing::Data;
using testing::TemporaryFile;

std::vector<std::string> id3v2_type_fixtures() {
  std::vector<std::string> paths;
  for (const char* folder : {"mp3", "aac", "wav", "aiff"}) {
    for (const auto& entry : std::filesystem::directory_iterator(testing::fixture_path(folder))) {
      if (entry.is_regular_file()) {
        paths.push_back(std::string(folder) + "/" + entry.path().filename().string());
      }
    }
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

enum class Edit { None, NewTitle, Cleared };

constexpr Edit kEdits[] = {Edit::None, Edit::NewTitle, Edit::Cleared};
// A tag rewritten, and a tag removed: the two ways the audio moves.
constexpr Edit kDecodedEdits[] = {Edit::None, Edit::Cleared};

const char* edit_name(Edit edit) {
  switch (edit) {
    case Edit::None: return "the tags as read";
    case Edit::NewTitle: return "a new title";
    case Edit::Cleared: return "an emptied tag";
  }
  return "";
}

// Reads the fixture and makes the edit; nullopt for a fixture that does not read.
std::optional<ReadResult> edited(const Data& data, Edit edit) {
  auto result = testing::read_data(data);
  if (!result) return std::nullopt;
  if (edit == Edit::Cleared || (edit == Edit::NewTitle && !result->find(TagFormat::Id3v2))) {
    result->insert(make_empty_tag(TagFormat::Id3v2));
  }
  if (edit == Edit::NewTitle) {
    result->find(TagFormat::Id3v2)->insert_item(text_item(ItemKey::TrackTitle, "Round trip"));
  }
  return std::move(*result);
}

TEST(Id3v2RoundTrip, SavedFilesReadBackWithTheTagsSaved) {
  for (const std::string& path : id3v2_type_fixtures()) {
    const Data data = testing::fixture_bytes(path);
    for (const Edit edit : kEdits) {
      SCOPED_TRACE(path + ": " + edit_name(edit));
      std::optional<ReadResult> result = edited(data, edit);
      if (!result) continue;  // the fixtures that show a read failing
      auto saved = testing::save_both(*result, data);
      ASSERT_TRUE(saved) << saved.error().text();
      auto again = testing::read_data(*saved);
      ASSERT_TRUE(again) << again.error().text();
      for (const auto& tag : result->tags) {
        const NativeTag* back = again->find(tag->format());
        // An ID3v2 tag without frames is stored as no bytes at all.
        if (tag->format() == TagFormat::Id3v2 && (edit == Edit::Cleared || tag->is_empty())) {
          EXPECT_EQ(back, nullptr);
          continue;
        }
        ASSERT_NE(back, nullptr) << tag_format_name(tag->format());
        testing::expect_same_tag(*back, *tag);
      }
    }
  }
}

TEST(Id3v2RoundTrip, SavingLeavesTheDecodedAudioAlone) {
  if (auto missing = testing::ffmpeg_missing()) {
    if (std::getenv("CI")) FAIL() << *missing;
    GTEST_SKIP() << *missing;
  }
  std::vector<std::string> paths;
  std::vector<std::unique_ptr<TemporaryFile>> files;
  std::vector<std::vector<std::filesystem::path>> groups;  // per fixture: before, then each edit
  for (const std::string& path : id3v2_type_fixtures()) {
    const Data data = testing::fixture_bytes(path);
    if (!testing::read_data(data)) continue;
    const std::string extension = path.substr(path.rfind('.'));
    paths.push_back(path);
    files.push_back(std::make_unique<TemporaryFile>(data, extension));
    groups.push_back({files.back()->path()});
    for (const Edit edit : kDecodedEdits) {
      std::optional<ReadResult> result = edited(data, edit);
      ASSERT_TRUE(result);
      auto saved = save_to_bytes(*result, data);
      ASSERT_TRUE(saved) << path << ": " << saved.error().text();
      files.push_back(std::make_unique<TemporaryFile>(*saved, extension));
      groups.back().push_back(files.back()->path());
    }
  }
  const auto decoded = testing::decoded_md5s_of_groups(groups);
  for (size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(paths[i]);
    ASSERT_TRUE(decoded[i][0]) << "ffmpeg cannot decode the files";
    for (size_t e = 0; e < std::size(kDecodedEdits); ++e) {
      EXPECT_EQ(decoded[i][e + 1], decoded[i][0]) << edit_name(kDecodedEdits[e]);
    }
  }
}

}  // namespace
}  // namespace tagsmith::engine
