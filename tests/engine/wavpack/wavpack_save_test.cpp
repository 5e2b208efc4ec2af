// Saving WavPack files: every fixture with each edit of the APE tag, read
// back by us and by independent tools.
#include <gtest/gtest.h>

#include "ape/ape_family_saves.h"
#include "engine/wavpack/wavpack_file.h"

namespace tagsmith::engine {
namespace {

const testing::ApeContainer kWavPack{"wv", "wavpack", read_wavpack_file};

TEST(WavPackSave, EveryFixtureReadsBackAsEdited) {
  testing::expect_saves_read_back(kWavPack);
}

TEST(WavPackSave, ToolsReadTheSavedFiles) {
  if (auto missing = testing::missing_tools({"ffmpeg"}, {"mutagen"})) {
    return testing::skip_or_fail(*missing);
  }
  testing::expect_tools_read_saves(kWavPack);
}

// wvunpack checks every block's checksum of the saved files.
TEST(WavPackSave, WvunpackVerifiesTheSavedFiles) {
  if (auto missing = testing::missing_tools({"wvunpack"})) return testing::skip_or_fail(*missing);
  const testing::TempDir dir("wavpack");
  for (const testing::SavedFixture& saved : testing::saved_fixtures(kWavPack)) {
    ASSERT_TRUE(saved.after);
    const std::string label = saved.fixture + ", " + saved.edit->name;
    const std::string path = dir.write("saved.wv", *saved.after);
    const auto run = testing::run_command("wvunpack -vq " + testing::quoted(path) + " 2>&1");
    EXPECT_EQ(run.status, 0) << label << ": " << run.output;
  }
}

}  // namespace
}  // namespace tagsmith::engine
