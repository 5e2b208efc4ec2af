// Size fields larger than the data: the reader refuses or ignores them and
// never allocates what they declare. The largest single allocation of the
// process is watched by replacing operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "engine/id3v2/frame_fields.h"
#include "engine/io/memory_stream.h"
#include "support/replaced_new.h"
#include "tag_reading.h"

namespace tagsmith::engine::testing {

namespace {

// The largest single request since the last reset. It is atomic because any thread may allocate,
// and its constant initial value makes it usable by allocations that run before main.
std::atomic<size_t> largest_allocation{0};

}  // namespace

// Raises the maximum to size if size is larger. A failed exchange loads the current value into
// seen, so the loop tries again only while size is still the larger. Nothing here may allocate, or
// operator new would call itself.
void note_allocation(size_t size) {
  size_t seen = largest_allocation.load();
  while (size > seen && !largest_allocation.compare_exchange_weak(seen, size)) {
  }
}

namespace {

// 1 MiB, far below the smallest size the cases declare, which is 256 MiB - 1.
constexpr size_t kSmall = size_t{1} << 20;

// The reset leaves out what was allocated while the case was built. The result is the largest
// single request, not the sum.
size_t largest_allocation_while(const std::function<void()>& work) {
  largest_allocation = 0;
  work();
  return largest_allocation.load();
}

TEST(Id3v2Allocation, DeclaredSizesBeyondTheDataAreNeverAllocated) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  Bytes huge_tag = tag(4, frame(4, "TIT2", latin1_text("T")));
  // The largest value a synchsafe size can hold, 28 bits in four bytes of 7. It overwrites bytes 6
  // to 9 of the tag header.
  const Bytes max_size = synchsafe(0x0FFFFFFF);
  std::copy(max_size.begin(), max_size.end(), huge_tag.begin() + 6);
  Bytes huge_frame = tag(3, frame(3, "APIC", latin1_text("x")));
  // Byte 14 is the top byte of the frame's size: 10 bytes of tag header, then 4 of frame id.
  huge_frame[14] = 0x7F;  // the frame claims 2 GiB
  const Bytes packed = zlib_compress(latin1_text("small"));
  const Case cases[] = {
      {"tag size", huge_tag},
      {"frame size", huge_frame},
      {"2.3 decompressed size", tag(3, frame(3, "TIT2", join({be32(0xFFFFFFFF), packed}), 0x0080))},
      {"2.4 data length indicator",
       tag(4, frame(4, "TIT2", join({synchsafe(0x0FFFFFFF), packed}), 0x0009))},
      {"extended header size", tag(4, join({synchsafe(0x0FFFFFFF), {1, 0}}), 0x40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A refused read passes too: only the allocations count. The view is built inside the measured
    // work, so decoding the values is covered as well.
    EXPECT_LT(largest_allocation_while([&] {
                MemoryStream stream(c.bytes);
                auto read = read_id3v2_tag(stream, {});
                if (read) static_cast<void>((*read)->to_generic());
              }),
              kSmall);
    EXPECT_LT(largest_allocation_while([&] {
                auto parsed = parse_id3v2_tag(c.bytes, {});
                if (parsed) static_cast<void>((*parsed)->to_generic());
              }),
              kSmall);
  }
}

TEST(Id3v2Allocation, ManySeparatorsDoNotBecomeMillionsOfValues) {
  // 4 MiB of NULs: each would be an empty value.
  const Bytes nuls(size_t{4} << 20, 0);
  auto parsed = parse(tag(4, frame(4, "TXXX", join({{0}, bytes_of("d"), nuls}))));
  EXPECT_EQ(parsed->to_generic().items.size(), id3v2::kMaxValuesPerTag);
}

TEST(Id3v2Allocation, FramesAfterOneThatSpentTheValuesStillGiveTheirFirstValue) {
  // A title whose size swallowed the padding, then an album and a comment.
  const Bytes nuls(id3v2::kMaxValuesPerTag + 100, 0);
  auto parsed =
      parse(tag(4, join({frame(4, "TIT2", join({{3}, bytes_of("Title"), nuls})),
                         frame(4, "TALB", join({{3}, bytes_of("Album"), {0}, bytes_of("Second")})),
                         frame(4, "COMM", join({{3}, bytes_of("eng"), {0}, bytes_of("Note")}))})));
  const GenericTag view = parsed->to_generic();
  ASSERT_NE(view.first(ItemKey::AlbumTitle), nullptr);
  EXPECT_EQ(*view.first(ItemKey::AlbumTitle)->text(), "Album");
  ASSERT_NE(view.first(ItemKey::Comment), nullptr);
  EXPECT_EQ(*view.first(ItemKey::Comment)->text(), "Note");
  // The title uses up the whole limit; the album and the comment then add one value each, and
  // "Second" is dropped.
  EXPECT_EQ(view.items.size(), id3v2::kMaxValuesPerTag + 2);
}

}  // namespace
}  // namespace tagsmith::engine::testing
