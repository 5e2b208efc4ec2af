// A save with a large picture copies its bytes once, into the rendered tag
// that the plan writes, and a save into new bytes once more, into the
// result: the tag model shares the picture with whoever gave it, and every
// container renders the tag straight into the bytes that hold it. The large
// allocations of the process are counted by replacing operator new, and the
// blocks of the block pool by its own count.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "engine/empty_tag.h"
#include "engine/io/block_pool.h"
#include "engine/io/memory_stream.h"
#include "engine/probe.h"
#include "engine/read.h"
#include "engine/save.h"
#include "support/fixtures.h"
#include "support/replaced_new.h"
#include "util/apply_audio_tags.h"

namespace tagsmith::engine::testing {

namespace {

// Allocations of at least this size are counted: a picture of kPictureSize
// bytes passes it, the buffers of a save without pictures (the move chunk
// of an in-place save is 1 MiB) do not.
constexpr size_t kCountedSize = size_t{3} << 20;

std::atomic<bool> counting{false};
std::atomic<size_t> large_allocations{0};
std::atomic<size_t> large_bytes{0};

}  // namespace

void note_allocation(size_t size) {
  if (counting && size >= kCountedSize) {
    ++large_allocations;
    large_bytes += size;
  }
}

namespace {

constexpr size_t kPictureSize = size_t{8} << 20;

struct Counted {
  size_t allocations = 0;
  size_t bytes = 0;
};

// The heap's large allocations and the blocks of the block pool, which
// copies of shared bytes come from (block_pool.h), together.
Counted large_allocations_while(const std::function<void()>& work) {
  large_allocations = 0;
  large_bytes = 0;
  const BlockPoolState pool_before = block_pool_state();
  counting = true;
  work();
  counting = false;
  const BlockPoolState pool_after = block_pool_state();
  return {large_allocations.load() + (pool_after.lent_blocks - pool_before.lent_blocks),
          large_bytes.load() + (pool_after.lent_bytes - pool_before.lent_bytes)};
}

// Bytes that the sniffer takes for a JPEG, made before anything is counted.
SharedBytes picture_bytes(size_t size, uint8_t fill) {
  std::vector<uint8_t> bytes(size, fill);
  bytes[0] = 0xFF;
  bytes[1] = 0xD8;
  bytes[2] = 0xFF;
  return SharedBytes::adopt(std::move(bytes));
}

ReadResult read_bytes(std::span<const uint8_t> bytes) {
  SpanStream source(bytes);
  auto type = probe(source);
  EXPECT_TRUE(type && *type);
  auto result = read(source, **type);
  EXPECT_TRUE(result) << result.error().text();
  return std::move(result).value();
}

NativeTag& primary_of(ReadResult& result) {
  const TagFormat format = primary_tag_format(result.file_type);
  if (result.find(format) == nullptr) result.insert(make_empty_tag(format));
  return *result.find(format);
}

struct Record {
  const char* name;
  std::function<AudioTags(const std::vector<SharedBytes>&)> make;
  size_t pictures;
};

const Record kRecords[] = {
    {"image",
     [](const std::vector<SharedBytes>& pictures) {
       AudioTags tags;
       tags.title = "Title";
       tags.image = AudioImage{pictures[0], ApiAudioImageType::CoverFront, "image/jpeg", {}};
       return tags;
     },
     1},
    {"allImages of two",
     [](const std::vector<SharedBytes>& pictures) {
       AudioTags tags;
       tags.all_images = std::vector<AudioImage>{
           AudioImage{pictures[0], ApiAudioImageType::CoverFront, "image/jpeg", {}},
           AudioImage{pictures[1], ApiAudioImageType::CoverBack, "image/jpeg", "back"}};
       return tags;
     },
     2},
};

// Files whose primary tag stores pictures: ID3v2 in front of the audio, in
// a chunk, and MP4's ilst with moov before and after the audio, with and
// without covers of their own.
const char* const kFixtures[] = {
    "mp3/eyed3-artist-and-cover.mp3", "aac/untagged.aac",
    "wav/list-info-only.wav",         "wav/id3-chunk-by-mutagen.wav",
    "aiff/id3-chunk-by-ffmpeg.aiff",  "m4a/tags-faststart.mp4",
    "m4a/tags-moov-last.m4a",         "m4a/atomicparsley-artist-and-artwork.m4a",
};

TEST(PictureCopies, ASaveIntoNewBytesCopiesThePicturesIntoTheTagAndTheResultOnly) {
  for (const char* fixture : kFixtures) {
    for (const Record& record : kRecords) {
      SCOPED_TRACE(std::string(fixture) + ", " + record.name);
      const std::vector<uint8_t> file = fixture_bytes(fixture);
      const size_t each = kPictureSize / record.pictures;
      std::vector<SharedBytes> pictures;
      for (size_t i = 0; i < record.pictures; ++i) {
        pictures.push_back(picture_bytes(each, static_cast<uint8_t>(0x40 + i)));
      }
      ReadResult result = read_bytes(file);
      std::optional<std::vector<uint8_t>> saved;
      const Counted counted = large_allocations_while([&] {
        apply_audio_tags(record.make(pictures), primary_of(result));
        auto bytes = save_to_bytes(result, file);
        ASSERT_TRUE(bytes) << bytes.error().text();
        saved = std::move(*bytes);
      });
      // The rendered tag, with every picture in it, and the result.
      EXPECT_EQ(counted.allocations, 2u);
      EXPECT_LT(counted.bytes, 2 * kPictureSize + 2 * file.size() + (size_t{1} << 20));

      // The pictures read back are the ones given, in their order.
      ReadResult back = read_bytes(*saved);
      const GenericTag view = primary_of(back).to_generic();
      ASSERT_EQ(view.pictures.size(), record.pictures);
      for (size_t i = 0; i < record.pictures; ++i) {
        EXPECT_TRUE(view.pictures[i].data == pictures[i]) << "picture " << i;
      }
    }
  }
}

TEST(PictureCopies, ASaveInPlaceCopiesThePicturesIntoTheTagOnly) {
  for (const char* fixture : kFixtures) {
    SCOPED_TRACE(fixture);
    // Room for the growth, so that the stream's own vector does not count.
    std::vector<uint8_t> file = fixture_bytes(fixture);
    file.reserve(file.size() + 2 * kPictureSize);
    MemoryStream stream(std::move(file));
    const std::vector<SharedBytes> pictures{picture_bytes(kPictureSize, 0x33)};
    ReadResult result = read_bytes(stream.bytes());
    const Counted counted = large_allocations_while([&] {
      apply_audio_tags(kRecords[0].make(pictures), primary_of(result));
      auto saved = save(result, stream);
      ASSERT_TRUE(saved) << saved.error().text();
    });
    // The rendered tag.
    EXPECT_EQ(counted.allocations, 1u);
    ReadResult back = read_bytes(stream.bytes());
    const GenericTag view = primary_of(back).to_generic();
    ASSERT_FALSE(view.pictures.empty());
    EXPECT_TRUE(view.pictures[0].data == pictures[0]);
  }
}

// The model keeps the caller's bytes, not a copy of them, until the render.
TEST(PictureCopies, ATagSharesTheBytesOfAPictureAddedToIt) {
  for (const char* fixture : kFixtures) {
    SCOPED_TRACE(fixture);
    const SharedBytes given = picture_bytes(kPictureSize, 0x21);
    ReadResult result = read_bytes(fixture_bytes(fixture));
    NativeTag& tag = primary_of(result);
    const Counted counted = large_allocations_while([&] {
      AudioTags tags;
      tags.image = AudioImage{given, ApiAudioImageType::CoverFront, std::nullopt, std::nullopt};
      apply_audio_tags(std::move(tags), tag);
    });
    EXPECT_EQ(counted.allocations, 0u);
    const GenericTag view = tag.to_generic();
    ASSERT_FALSE(view.pictures.empty());
    EXPECT_EQ(view.pictures[0].data.data(), given.data());
  }
}

}  // namespace
}  // namespace tagsmith::engine::testing
