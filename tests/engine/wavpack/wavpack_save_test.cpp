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
  for (const auto& missing : {testing::mutagen_missing(), testing::ffmpeg_missing()}) {
    if (!missing) continue;
    if (testing::under_ci()) FAIL() << *missing;
    GTEST_SKIP() << *missing;
  }
  testing::expect_tools_read_saves(kWavPack);
}

// wvunpack checks every block's checksum of the saved files.
TEST(WavPackSave, WvunpackVerifiesTheSavedFiles) {
  if (auto missing = testing::missing_tool("wvunpack --version >/dev/null 2>&1", "wvunpack")) {
    if (testing::under_ci()) FAIL() << *missing;
    GTEST_SKIP() << *missing;
  }
  testing::ScratchDir dir;
  for (const testing::SavedFixture& saved : testing::saved_fixtures(kWavPack)) {
    ASSERT_TRUE(saved.after);
    const std::string label = saved.fixture + ", " + saved.edit->name;
    const std::string path = dir.write("saved.wv", *saved.after);
    const auto run = testing::run_command("wvunpack -vq " + testing::quoted(path) + " 2>&1");
    EXPECT_EQ(run.status, 0) << label << ": " << run.out;
  }
}

}  // namespace
}  // namespace tagsmith::engine
