// Saving Monkey's Audio files: every fixture with each edit of the APE tag, read
// back by us and by independent tools.
#include <gtest/gtest.h>

#include "ape/ape_family_saves.h"
#include "engine/mac/mac_file.h"

namespace tagsmith::engine {
namespace {

const testing::ApeContainer kMac{"ape", "monkeysaudio", read_monkeys_audio_file};

TEST(MacSave, EveryFixtureReadsBackAsEdited) {
  testing::expect_saves_read_back(kMac);
}

TEST(MacSave, ToolsReadTheSavedFiles) {
  for (const auto& missing : {testing::mutagen_missing(), testing::ffmpeg_missing()}) {
    if (!missing) continue;
    if (testing::under_ci()) FAIL() << *missing;
    GTEST_SKIP() << *missing;
  }
  testing::expect_tools_read_saves(kMac);
}

}  // namespace
}  // namespace tagsmith::engine
