// What ffmpeg decodes from saved fixtures is what it decodes from the
// originals: a new tag in place, or none, leaves the container readable to
// an independent decoder and its audio the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ape/ape_bytes.h"
#include "save/decoded_audio.h"
#include "save/fake_tag.h"
#include "save/save_checks.h"
#include "support/fixtures.h"

namespace tagsmith::engine {
namespace {

using testing::Data;
using testing::FakeTag;
using testing::TemporaryFile;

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
  if (auto missing = testing::ffmpeg_missing()) {
    if (std::getenv("CI")) FAIL() << *missing;
    GTEST_SKIP() << *missing;
  }
  std::vector<std::unique_ptr<TemporaryFile>> files;
  std::vector<std::vector<std::filesystem::path>> groups;  // per fixture: before, with, without
  for (const std::string& path : kFixtures) {
    const Data data = testing::fixture_bytes(path);
    files.push_back(std::make_unique<TemporaryFile>(data, extension_of(path)));
    groups.push_back({files.back()->path()});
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
      files.push_back(std::make_unique<TemporaryFile>(*saved, extension_of(path)));
      groups.back().push_back(files.back()->path());
    }
  }
  const auto decoded = testing::decoded_md5s_of_groups(groups);
  for (size_t i = 0; i < kFixtures.size(); ++i) {
    SCOPED_TRACE(kFixtures[i]);
    ASSERT_TRUE(decoded[i][0]) << "ffmpeg cannot decode the files";
    EXPECT_NE(*decoded[i][0], testing::kNoAudio);
    EXPECT_EQ(decoded[i][1], decoded[i][0]) << "with a new tag";
    EXPECT_EQ(decoded[i][2], decoded[i][0]) << "without a tag";
  }
}

}  // namespace
}  // namespace tagsmith::engine
