// Saving Musepack files: every fixture with each edit of the APE tag, read
// back by us and by independent tools.
#include <gtest/gtest.h>

#include "ape/ape_family_saves.h"
#include "engine/musepack/musepack_file.h"

namespace tagsmith::engine {
namespace {

const testing::ApeContainer kMusepack{"mpc", "musepack", read_musepack_file};

TEST(MusepackSave, EveryFixtureReadsBackAsEdited) {
  testing::expect_saves_read_back(kMusepack);
}

TEST(MusepackSave, ToolsReadTheSavedFiles) {
  for (const auto& missing : {testing::mutagen_missing(), testing::ffmpeg_missing()}) {
    if (!missing) continue;
    if (testing::under_ci()) FAIL() << *missing;
    GTEST_SKIP() << *missing;
  }
  testing::expect_tools_read_saves(kMusepack);
}

}  // namespace
}  // namespace tagsmith::engine
