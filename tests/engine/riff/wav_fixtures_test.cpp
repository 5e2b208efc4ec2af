// Files made by real encoders and taggers (tests/fixtures/wav).
#include "engine/riff/wav_file.h"
#include "mpeg/fixture_cases.h"

namespace tagsmith::engine {
namespace {

using enum TagFormat;

// Each entry gives a file, whether its read must succeed, and the expected tag formats, with
// RiffInfo ahead of Id3v2 where both occur. The file without a fmt chunk must fail.
TEST(WavFixtures, ReadsTheTagsOfRealFiles) {
  testing::check_fixtures(
      {
          {"wav/id3-chunk-by-mutagen.wav", true, {Id3v2}},
          {"wav/ID3-upper-after-odd-chunk.wav", true, {Id3v2}},
          {"wav/list-info-only.wav", true, {RiffInfo}},
          {"wav/list-info-and-id3.wav", true, {RiffInfo, Id3v2}},
          {"wav/no-fmt-fails.wav", false, {}},
      },
      FileType::Wav, read_wav_file);
}

}  // namespace
}  // namespace tagsmith::engine
