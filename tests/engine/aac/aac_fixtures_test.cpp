// Files made by real encoders and taggers (tests/fixtures/aac).
#include "engine/aac/aac_file.h"
#include "mpeg/fixture_cases.h"

namespace tagsmith::engine {
namespace {

using enum TagFormat;

TEST(AacFixtures, ReadsTheTagsOfRealFiles) {
  testing::check_fixtures(
      {
          {"aac/untagged.aac", true, {}},
          {"aac/id3v1-only.aac", true, {Id3v1}},
          {"aac/id3v24-and-id3v1.aac", true, {Id3v2, Id3v1}},
      },
      FileType::Aac, read_aac_file);
}

}  // namespace
}  // namespace tagsmith::engine
