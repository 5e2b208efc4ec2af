// Read, render, read again, over the tag of every fixture: the view is the
// same, every frame is still there with the same content, and rendering the
// result again gives the same bytes.
#include <gtest/gtest.h>

#include "fixture_tags.h"
#include "tag_writing.h"

namespace tagsmith::engine::testing {
namespace {

Bytes content_of(const id3v2::Frame& frame) {
  return Bytes(frame.content.span().begin(), frame.content.span().end());
}

// Frames whose content the conversion to ID3v2.4 may rebuild: the year of
// versions 2.2 and 2.3 (when a date was merged into it) and version 2.2
// pictures.
bool rebuilt_by_conversion(const id3v2::Frame& frame) {
  return (frame.major == 3 && frame.stored_id == "TYER") ||
         (frame.major == 2 && (frame.stored_id == "TYE" || frame.stored_id == "PIC"));
}

TEST(Id3v2RoundTrip, EveryFixtureTagSurvivesARender) {
  const std::vector<FixtureTag> tags = fixture_tags();
  std::vector<std::string> names;
  for (const FixtureTag& fixture : tags) {
    names.push_back(fixture.fixture);
    SCOPED_TRACE(fixture.fixture);
    auto before = parse(tag_bytes(fixture));
    const Bytes rendered = render(*before);
    if (rendered.empty()) {
      EXPECT_TRUE(before->is_empty());
      continue;
    }
    auto after = parse(rendered);
    EXPECT_EQ(after->header().major, 4);

    const GenericTag view_before = before->to_generic();
    const GenericTag view_after = after->to_generic();
    EXPECT_EQ(full_item_texts(view_after), full_item_texts(view_before));
    EXPECT_EQ(view_after.pictures, view_before.pictures);

    // Every frame but the date parts merged into the year and the damaged
    // frames, in order, with its content.
    std::vector<const id3v2::Frame*> kept;
    for (const id3v2::Frame& frame : before->frames()) {
      if (frame.state == id3v2::FrameState::Decoded ||
          frame.state == id3v2::FrameState::Encrypted) {
        kept.push_back(&frame);
      }
    }
    ASSERT_EQ(after->frames().size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
      const id3v2::Frame& was = *kept[i];
      const id3v2::Frame& is = after->frames()[i];
      SCOPED_TRACE(was.stored_id);
      EXPECT_EQ(is.stored_id, was.id);
      EXPECT_EQ(is.state, was.state);
      if (!rebuilt_by_conversion(was)) {
        EXPECT_EQ(content_of(is), content_of(was));
      }
    }

    EXPECT_EQ(render(*after), rendered);
  }
  // The scan finds the tags of every kind of place.
  for (const char* expected :
       {"mp3/v22-pic-png-jpg.mp3", "mp3/v23-unsync.mp3", "aac/id3v24-and-id3v1.aac",
        "wav/id3-chunk-by-mutagen.wav", "aiff/aifc-id3-chunk.aifc"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
  }
}

}  // namespace
}  // namespace tagsmith::engine::testing
