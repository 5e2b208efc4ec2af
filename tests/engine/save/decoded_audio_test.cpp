// What ffmpeg decodes from saved fixtures is what it decodes from the
// originals: a new tag in place, or none, leaves the container readable to
// an independent decoder and its audio the same.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ape/ape_bytes.h"
#include "save/fake_tag.h"
#include "support/decoded_audio.h"
#include "support/fixtures.h"
#include "support/saving.h"
#include "support/temp_dir.h"
#include "support/tool_runs.h"

namespace tagsmith::engine {
namespace {

using testing::Data;
using testing::FakeTag;

// Every structure these containers come in, from the committed fixtures.
const std::vector<std::string> kFixtures{
    "mp3/id3v2-apev2-id3v1.mp3",
    "mp3/apev2-only.mp3",
    "mp3/junk-before-first-frame.mp3",
    "mp3/v24-footer.mp3",
    "aac/id3v24-and-id3v1.aac",
    "aac/untagged.aac",
    "wav/ID3-upper-after-odd-chunk.wav",
    "wav/list-info-and-id3.wav",
    "wav/list-info-only.wav",
    "wav/piped-by-ffmpeg.wav",
    "aiff/aifc-id3-chunk.aifc",
    "aiff/id3-chunk-by-ffmpeg.aiff",
    "aiff/text-chunks-only.aiff",
    // The Monkey's Audio and SV7 fixtures hold no real audio (no encoder
    // made them); these did.
    "mpc/sv8-tags.mpc",
    "wv/no-tag.wv",
    "wv/tags.wv",
};

std::string extension_of(const std::string& path) {
  return path.substr(path.rfind('.'));
}

TEST(DecodedAudio, SavingLeavesTheDecodedAudioAlone) {
  if (auto missing = testing::missing_tools({"ffmpeg"})) return testing::skip_or_fail(*missing);
  const testing::TempDir dir("save");
  constexpr size_t kFilesEach = 3;  // per fixture: before, with a new tag, without one
  std::vector<std::string> files;
  for (const std::string& path : kFixtures) {
    const Data data = testing::fixture_bytes(path);
    files.push_back(dir.write(std::to_string(files.size()) + extension_of(path), data));
    for (const bool with_tag : {true, false}) {
      auto result = testing::read_data(data);
      ASSERT_TRUE(result) << path << ": " << result.error().text();
      const TagFormat primary = primary_tag_format(result->file_type);
      const Data tag = !with_tag ? Data{}
                       : primary == TagFormat::Ape
                           ? testing::ape_tag({.items = {testing::ape_item("Title", "T")}})
                           : testing::id3v2_tag("Saved title", 7);
      testing::put_tag(*result, std::make_unique<FakeTag>(primary, tag, tag.empty()));
      auto saved = save_to_bytes(*result, data);
      ASSERT_TRUE(saved) << path << ": " << saved.error().text();
      files.push_back(dir.write(std::to_string(files.size()) + extension_of(path), *saved));
    }
  }
  const auto decoded = testing::decoded_md5s(files);
  for (size_t i = 0; i < kFixtures.size(); ++i) {
    SCOPED_TRACE(kFixtures[i]);
    const auto* group = &decoded[i * kFilesEach];
    ASSERT_TRUE(group[0]) << "ffmpeg cannot decode the files";
    EXPECT_NE(*group[0], testing::kNoAudio);
    EXPECT_EQ(group[1], group[0]) << "with a new tag";
    EXPECT_EQ(group[2], group[0]) << "without a tag";
  }
}

}  // namespace
}  // namespace tagsmith::engine
