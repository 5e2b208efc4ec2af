// An MP4 save that moves nothing writes in place from the end of the file
// to its start: the ilst's content first, then the ilst's own header, then
// the sizes of meta, udta and moov, so that a write cut short leaves the
// boxes around the tag measuring what they held before.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/edit/apply_plan.h"
#include "engine/edit/in_place_edit.h"
#include "engine/empty_tag.h"
#include "engine/generic/generic_tag.h"
#include "engine/mp4/mp4_layout.h"
#include "support/fixtures.h"
#include "support/saving.h"

namespace tagsmith::engine {
namespace {

using testing::Data;

// A new title in the tag (a new tag where there is none).
void retitle(ReadResult& result, const std::string& title) {
  if (!result.find(TagFormat::Mp4Ilst)) result.insert(make_empty_tag(TagFormat::Mp4Ilst));
  result.find(TagFormat::Mp4Ilst)->insert_item(text_item(ItemKey::TrackTitle, title));
}

bool overlap(const ByteRange& a, const ByteRange& b) {
  return a.offset < b.end() && b.offset < a.end();
}

// Whether the write touches the box's header, where its size is.
bool header_written(const ByteRange& write, const mp4::BoxHeader& box) {
  return write.offset < box.offset + box.header_size && box.offset < write.end();
}

TEST(Mp4WriteOrder, ASaveThatMovesNothingWritesTheSizesAroundTheTagLast) {
  // Every fixture as it is, and once more with a long title saved into it:
  // then a title a byte longer fits the free space the first save left, and
  // the new tag is one splice of several pages inside boxes that keep their
  // sizes.
  struct Start {
    std::string name;
    Data data;
  };
  std::vector<Start> starts;
  for (const auto& entry : std::filesystem::directory_iterator(testing::fixture_path("m4a"))) {
    if (!entry.is_regular_file()) continue;
    const std::string fixture = "m4a/" + entry.path().filename().string();
    Data data = testing::fixture_bytes(fixture);
    auto result = testing::read_data(data);
    if (!result || result->file_type != FileType::Mp4) continue;
    retitle(*result, std::string(5000, 'l'));
    if (auto saved = save_to_bytes(*result, data)) {
      starts.push_back({fixture + " with a long title", std::move(*saved)});
    }
    starts.push_back({fixture, std::move(data)});
  }
  size_t checked = 0;
  bool long_splice_in_kept_boxes = false;
  for (const Start& start : starts) {
    const std::string& fixture = start.name;
    const Data& data = start.data;
    for (const std::string& title :
         {std::string("T"), std::string(3000, 'l'), std::string(5001, 'l')}) {
      auto result = testing::read_data(data);
      if (!result || result->file_type != FileType::Mp4) continue;
      retitle(*result, title);
      SpanStream source(data);
      auto plan = plan_save(*result, source);
      if (!plan || plan->empty() || plan_moves_kept_bytes(*plan)) continue;
      SCOPED_TRACE(fixture + ", title of " + std::to_string(title.size()) + " bytes");
      const auto* layout = dynamic_cast<const Mp4Layout*>(result->layout.get());
      ASSERT_NE(layout, nullptr);
      const mp4::FileLayout& file = layout->file();
      // The boxes around the tag as read, outermost first, and the innermost
      // one's content.
      std::vector<const mp4::BoxHeader*> boxes{&file.moov};
      if (file.tag) {
        boxes.push_back(&file.tag->udta);
        if (const auto& meta = file.tag->meta) {
          boxes.push_back(&meta->meta);
          if (meta->ilst) boxes.push_back(&meta->children[*meta->ilst]);
        }
      }
      testing::WriteLog stream(data);
      ASSERT_TRUE(save(*result, stream));
      const std::vector<ByteRange>& writes = stream.writes();
      ASSERT_FALSE(writes.empty());
      // From the end to the start: each write ends where or before the one
      // before it began.
      for (size_t i = 1; i < writes.size(); ++i) {
        EXPECT_LE(writes[i].end(), writes[i - 1].offset) << "write " << i;
      }
      // Once a box's size is written, nothing in the box is. A write that
      // holds a header and content together is short, or lies in a box
      // whose own size is written after it.
      for (size_t k = 0; k < boxes.size(); ++k) {
        const mp4::BoxHeader& box = *boxes[k];
        const ByteRange content{box.payload_offset(), box.end() - box.payload_offset()};
        for (size_t i = 0; i < writes.size(); ++i) {
          if (!header_written(writes[i], box)) continue;
          for (size_t j = i + 1; j < writes.size(); ++j) {
            EXPECT_FALSE(overlap(writes[j], content)) << "content written after its size";
          }
          if (!overlap(writes[i], content) || writes[i].length <= kOneWriteSplice) continue;
          bool enclosing_later = false;
          for (size_t outer = 0; outer < k; ++outer) {
            for (size_t j = i + 1; j < writes.size(); ++j) {
              enclosing_later = enclosing_later || header_written(writes[j], *boxes[outer]);
            }
          }
          EXPECT_TRUE(enclosing_later) << "a long write holds a size and the content it measures";
        }
      }
      bool moov_kept = true;
      bool long_splice = false;
      for (const ByteRange& write : writes)
        moov_kept = moov_kept && !header_written(write, file.moov);
      for (const Splice& splice : plan->splices) {
        long_splice = long_splice || splice.bytes.size() > kOneWriteSplice;
      }
      long_splice_in_kept_boxes = long_splice_in_kept_boxes || (moov_kept && long_splice);
      ++checked;
    }
  }
  EXPECT_GT(checked, 0u) << "no fixture has a save that moves nothing";
  EXPECT_TRUE(long_splice_in_kept_boxes) << "no save writes a long tag inside boxes of kept sizes";
}

}  // namespace
}  // namespace tagsmith::engine
