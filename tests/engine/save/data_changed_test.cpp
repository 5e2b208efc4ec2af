// A save from data that is no longer the data read is refused, the same way
// for every container, before anything is written: a fixture of every file
// type, read, given a new title, and saved over data one byte longer, one
// byte shorter, or of another type.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/empty_tag.h"
#include "engine/file_type.h"
#include "engine/generic/generic_tag.h"
#include "engine/tag_format.h"
#include "support/fixtures.h"
#include "support/saving.h"

namespace tagsmith::engine {
namespace {

using testing::Data;

struct Retitled {
  std::string fixture;
  Data data;
  ReadResult result;
};

// The result of the fixture with a new title in its primary tag.
Result<ReadResult> retitled(const Data& data) {
  auto result = testing::read_data(data);
  if (!result) return result;
  const TagFormat format = primary_tag_format(result->file_type);
  if (!result->find(format)) result->insert(make_empty_tag(format));
  NativeTag* tag = result->find(format);
  if (!tag) return unexpected(Error::unsupported_tag());
  tag->insert_item(text_item(ItemKey::TrackTitle, "Changed since"));
  return result;
}

// The first fixture of each folder that reads and saves with a new title:
// every file type, each through its own container's layout.
std::vector<Retitled> one_fixture_per_folder() {
  std::vector<Retitled> picked;
  for (const char* folder :
       {"mp3", "aac", "wav", "aiff", "flac", "ogg", "opus", "speex", "m4a", "ape", "mpc", "wv"}) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(testing::fixture_path(folder))) {
      if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const std::string fixture = std::string(folder) + "/" + name;
      Data data = testing::fixture_bytes(fixture);
      auto result = retitled(data);
      if (!result || !save_to_bytes(*result, data)) continue;
      picked.push_back({fixture, std::move(data), std::move(*result)});
      break;
    }
  }
  return picked;
}

TEST(DataChanged, EveryFileTypeRefusesASaveOverDataThatChangedSinceItWasRead) {
  const std::vector<Retitled> fixtures = one_fixture_per_folder();
  std::vector<FileType> types;
  for (const Retitled& each : fixtures) types.push_back(each.result.file_type);
  std::sort(types.begin(), types.end());
  types.erase(std::unique(types.begin(), types.end()), types.end());
  EXPECT_EQ(types.size(), 12u) << "a fixture of every file type";

  for (size_t i = 0; i < fixtures.size(); ++i) {
    const Retitled& fixture = fixtures[i];
    const Retitled& other = fixtures[(i + 1) % fixtures.size()];
    const std::string type(file_type_name(fixture.result.file_type));
    struct Change {
      std::string name;
      Data data;
      std::string error;
    };
    Data longer = fixture.data;
    longer.push_back(0);
    const Data shorter(fixture.data.begin(), fixture.data.end() - 1);
    const std::vector<Change> changes{
        {"one byte appended", longer, type + ": the data changed since it was read"},
        {"the last byte cut", shorter, type + ": the data changed since it was read"},
        {"another type's data (" + other.fixture + ")", other.data,
         std::string(file_type_name(other.result.file_type)) +
             ": the data changed since it was read"},
    };
    for (const Change& change : changes) {
      SCOPED_TRACE(fixture.fixture + ", " + change.name);
      // save_both checks that in place nothing was written.
      auto saved = testing::save_both(fixture.result, change.data);
      ASSERT_FALSE(saved);
      EXPECT_EQ(saved.error().text(), change.error);
    }
  }
}

}  // namespace
}  // namespace tagsmith::engine
