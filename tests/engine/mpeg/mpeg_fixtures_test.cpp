// Files made by real encoders and taggers (tests/fixtures/mp3).
#include "engine/mpeg/mpeg_file.h"
#include "mpeg/fixture_cases.h"

namespace tagsmith::engine {
namespace {

using enum TagFormat;

TEST(MpegFixtures, ReadsTheTagsOfRealFiles) {
  testing::check_fixtures(
      {
          {"mp3/id3v1-only.mp3", true, {Id3v1}},
          {"mp3/apev2-only.mp3", true, {Ape}},
          {"mp3/id3v2-apev2.mp3", true, {Id3v2, Ape}},
          {"mp3/id3v2-apev2-id3v1.mp3", true, {Id3v2, Ape, Id3v1}},
          {"mp3/v23-and-id3v1-by-id3v2-tool.mp3", true, {Id3v2, Id3v1}},
          {"mp3/v24-footer.mp3", true, {Id3v2}},
          {"mp3/junk-before-first-frame.mp3", true, {Id3v2}},
          {"mp3/junk-beyond-limit-fails.mp3", false, {}},
          {"mp3/truncated-tag-fails.mp3", false, {}},
          {"mp3/v25-tag-fails.mp3", false, {}},
          // APE tags that end the file, the 131-byte one with the "TAG" of
          // its header 128 bytes before the end: no ID3v1 tag there.
          {"mp3/ape-tag-130-bytes.mp3", true, {Ape}},
          {"mp3/ape-tag-131-bytes.mp3", true, {Ape}},
          {"mp3/ape-tag-132-bytes.mp3", true, {Ape}},
      },
      FileType::Mpeg, read_mpeg_file);
}

}  // namespace
}  // namespace tagsmith::engine
