// Saving Musepack files: every fixture with each edit of the APE tag, read
// back by us and by independent tools.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "ape/ape_family_saves.h"
#include "engine/musepack/musepack_file.h"

namespace tagsmith::engine {
namespace {

const testing::ApeContainer kMusepack{"mpc", "musepack", read_musepack_file, false};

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

// mpcdec, the reference decoder, gives the same samples after every save of
// a file it decodes (ffmpeg cannot be asked about an APE tag before an
// ID3v1 tag, see ApeContainer).
TEST(MusepackSave, MpcdecDecodesTheSameSamples) {
  if (auto missing = testing::missing_tool("command -v mpcdec >/dev/null 2>&1", "mpcdec")) {
    if (testing::under_ci()) FAIL() << *missing;
    GTEST_SKIP() << *missing;
  }
  testing::ScratchDir dir;
  auto decoded = [&](const testing::Bytes& file, const std::string& name) {
    const std::string path = dir.write(name + ".mpc", file);
    const auto run = testing::run_command("mpcdec " + testing::quoted(path) + " " +
                                          testing::quoted(path + ".wav") + " >/dev/null 2>&1");
    std::ifstream in(path + ".wav", std::ios::binary);
    return run.status == 0
               ? std::optional<std::string>(std::string(std::istreambuf_iterator<char>(in),
                                                        std::istreambuf_iterator<char>()))
               : std::nullopt;
  };
  size_t compared = 0;
  for (const testing::SavedFixture& saved : testing::saved_fixtures(kMusepack)) {
    if (!saved.after) continue;
    const auto before = decoded(saved.before, "before");
    if (!before) continue;  // the minimal SV7 stream
    EXPECT_EQ(decoded(*saved.after, "after"), before) << saved.fixture << ", " << saved.edit->name;
    ++compared;
  }
  EXPECT_GT(compared, 0u);
}

}  // namespace
}  // namespace tagsmith::engine
