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
  if (auto missing = testing::missing_tools({"ffmpeg"}, {"mutagen"})) {
    return testing::skip_or_fail(*missing);
  }
  testing::expect_tools_read_saves(kMac);
}

}  // namespace
}  // namespace tagsmith::engine
