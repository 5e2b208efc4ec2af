// The padding of a render: a tag that fits in the space it was read from
// fills it; one that grows past it, a new one, and one that would keep too
// much padding get the preferred amount; a tag with a footer gets none.
#include <gtest/gtest.h>

#include <string>

#include "tag_writing.h"

namespace tagsmith::engine::testing {
namespace {

constexpr size_t kKeptAtMost = 64 * 1024;

Bytes title(std::string_view text) {
  return frame(4, "TIT2", latin1_text(text));
}

Bytes new_title_frame(std::string_view text) {
  return frame(4, "TIT2", utf8_text(text));
}

WriteOptions for_file_of(uint64_t size) {
  WriteOptions options;
  options.source_size = size;
  return options;
}

TEST(Id3v2Padding, ATagKeepsTheSpaceItWasReadFromWhileItFits) {
  const Bytes stored_title = title("Title");  // 16 bytes
  struct Case {
    const char* name;
    size_t stored_padding;
    std::string new_title;
    uint64_t file_size;
    size_t expected_padding;
  };
  const Case cases[] = {
      {"the same size", 1072, "Other", 2000, 1072},
      {"a little larger", 1072, "Longer title", 2000, 1072 - 7},
      {"smaller", 1072, "T", 2000, 1072 + 4},
      {"exactly filling the space", 10, "Title and 56789", 2000, 0},
      {"one byte too large: the preferred padding", 10, "Title and 567890", 2000, 1024},
      {"new frames take padding", 300, "", 2000, 300 - 24},
      {"as much padding as is kept", kKeptAtMost, "Title", 100000, kKeptAtMost},
      {"one byte more than is kept", kKeptAtMost + 1, "Title", 100000, 1024},
      {"200 KiB in a small file", 200 * 1024, "Title", 250 * 1024, 1024},
      // Up to a hundredth of a large file is kept.
      {"200 KiB in a 20 MiB file", 200 * 1024, "Title", 20 << 20, 200 * 1024},
      {"200 KiB in a 19 MiB file", 200 * 1024, "Title", 19 << 20, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse(tag(4, stored_title, 0, c.stored_padding));
    ASSERT_EQ(parsed->stored_size(), 10 + stored_title.size() + c.stored_padding);
    Bytes frames = stored_title;
    if (c.new_title.empty()) {
      parsed->append_item(text_item(ItemKey::AlbumTitle, "A"));  // 12 bytes
      parsed->append_item(text_item(ItemKey::TrackArtist, "B"));
      frames =
          join({stored_title, frame(4, "TALB", utf8_text("A")), frame(4, "TPE1", utf8_text("B"))});
    } else if (c.new_title != "Title") {
      parsed->insert_item(text_item(ItemKey::TrackTitle, c.new_title));
      frames = new_title_frame(c.new_title);
    }
    EXPECT_EQ(render(*parsed, for_file_of(c.file_size)), v24_tag(frames, c.expected_padding));
  }
}

TEST(Id3v2Padding, RenderingWhatWasRenderedGivesTheSameBytes) {
  auto parsed = parse(tag(3, title("Title"), 0, 2000));
  parsed->insert_item(text_item(ItemKey::AlbumTitle, "Album"));
  const Bytes once = render(*parsed, for_file_of(5000));
  EXPECT_EQ(once.size(), 10 + 16 + 2000);
  EXPECT_EQ(render(*parse(once), for_file_of(5000)), once);

  // A new tag has no space of its own.
  auto fresh = Id3v2Tag::empty();
  fresh->insert_item(text_item(ItemKey::TrackTitle, "Title"));
  const Bytes first = render(*fresh, {});
  EXPECT_EQ(first, v24_tag(new_title_frame("Title")));
  EXPECT_EQ(render(*parse(first), {}), first);
}

TEST(Id3v2Padding, ATagWithAFooterHasNone) {
  constexpr uint8_t kFooter = 0x10;
  auto parsed = parse(tag(4, title("Title"), kFooter, 500));
  parsed->insert_item(text_item(ItemKey::TrackTitle, "T"));
  EXPECT_EQ(render(*parsed, {}), tag(4, new_title_frame("T"), kFooter));
}

TEST(Id3v2Padding, ThePreferredPaddingWhenTheSpaceIsNotKept) {
  auto parsed = parse(tag(4, title("Title"), 0, 1072));
  WriteOptions options;
  options.keep_id3v2_space = false;
  options.preferred_padding = 7;
  EXPECT_EQ(render(*parsed, options), v24_tag(title("Title"), 7));
}

}  // namespace
}  // namespace tagsmith::engine::testing
