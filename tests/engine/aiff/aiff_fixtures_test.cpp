// Files made by real encoders and taggers (tests/fixtures/aiff).
#include "engine/aiff/aiff_file.h"
#include "mpeg/fixture_cases.h"

namespace tagsmith::engine {
namespace {

using enum TagFormat;

TEST(AiffFixtures, ReadsTheTagsOfRealFiles) {
  // The ffmpeg file holds text chunks and an ID3 chunk, so two tags are expected, text first. The
  // file without COMM must fail, which is why its list of formats is empty.
  testing::check_fixtures(
      {
          {"aiff/id3-chunk-by-mutagen.aiff", true, {Id3v2}},
          {"aiff/id3-chunk-by-ffmpeg.aiff", true, {AiffText, Id3v2}},
          {"aiff/aifc-id3-chunk.aifc", true, {Id3v2}},
          {"aiff/text-chunks-only.aiff", true, {AiffText}},
          {"aiff/no-comm-fails.aiff", false, {}},
      },
      FileType::Aiff, read_aiff_file);
}

}  // namespace
}  // namespace tagsmith::engine
