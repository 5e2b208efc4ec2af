// Every committed fixture of the file types whose tags sit in byte ranges of
// their own (MPEG audio, ADTS, WAV, AIFF, Monkey's Audio, Musepack, WavPack)
// saved with a primary tag that renders known bytes: in place and into new
// bytes alike, read back with the same tags, the audio untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ape/ape_bytes.h"
#include "engine/framed/framed_layout.h"
#include "engine/id3v2/id3v2_header.h"
#include "engine/riff/iff_rewrite.h"
#include "save/fake_tag.h"
#include "support/fixtures.h"
#include "support/saving.h"

namespace tagsmith::engine {
namespace {

using testing::Data;
using testing::FakeTag;

std::vector<std::string> fixtures_of_these_types() {
  std::vector<std::string> paths;
  for (const char* folder : {"mp3", "aac", "wav", "aiff", "ape", "mpc", "wv"}) {
    for (const auto& entry : std::filesystem::directory_iterator(testing::fixture_path(folder))) {
      if (entry.is_regular_file()) {
        paths.push_back(std::string(folder) + "/" + entry.path().filename().string());
      }
    }
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

Data slice(const Data& data, ByteRange range) {
  return {data.begin() + static_cast<std::ptrdiff_t>(range.offset),
          data.begin() + static_cast<std::ptrdiff_t>(range.end())};
}

bool is_id3_chunk(const IffChunk& chunk) {
  const std::string_view id = chunk_id_text(chunk.id);
  return id == "ID3 " || id == "id3 ";
}

// The bytes a save must leave alone: for the framed files everything
// between the leading and the trailing tags; for WAV and AIFF every chunk
// but the ID3 chunks, in order, each with its id and size (ds64 without the
// form size it holds).
std::vector<Data> untouched_parts(const ReadResult& result, const Data& data) {
  if (const auto* framed = dynamic_cast<const FramedLayout*>(result.layout.get())) {
    return {slice(data, framed->ranges().audio())};
  }
  std::vector<Data> parts;
  const auto* iff = dynamic_cast<const IffFormLayout*>(result.layout.get());
  EXPECT_NE(iff, nullptr);
  if (!iff) return parts;
  for (const IffChunk& chunk : iff->form().chunks) {
    if (is_id3_chunk(chunk)) continue;
    const uint64_t end = std::min<uint64_t>(chunk.payload_offset() + chunk.size, data.size());
    const auto form_size = iff->form().large_size_field;
    if (form_size && *form_size > chunk.offset && *form_size + 8 <= end) {
      // RF64 and BW64 keep the form size in ds64: the rest of it stays.
      parts.push_back(slice(data, {chunk.offset, *form_size - chunk.offset}));
      parts.push_back(slice(data, {*form_size + 8, end - *form_size - 8}));
      continue;
    }
    parts.push_back(slice(data, {chunk.offset, end - chunk.offset}));
  }
  return parts;
}

// The primary tag's bytes as stored, or none when the file has no such tag.
Data stored_primary(const ReadResult& result, const Data& data) {
  if (const auto* framed = dynamic_cast<const FramedLayout*>(result.layout.get())) {
    if (primary_tag_format(result.file_type) == TagFormat::Ape) {
      return slice(data, framed->ranges().ape);
    }
    // Only the first of the leading tags: a save drops those behind it.
    const ByteRange leading = framed->ranges().leading_id3v2;
    if (leading.empty()) return {};
    const auto header = parse_id3v2_header(std::span<const uint8_t>(data).first(10));
    EXPECT_TRUE(header);
    return slice(data, {0, header->total_size()});
  }
  const auto* iff = dynamic_cast<const IffFormLayout*>(result.layout.get());
  for (const IffChunk& chunk : iff->form().chunks) {
    if (is_id3_chunk(chunk)) return slice(data, {chunk.payload_offset(), chunk.size});
  }
  return {};
}

// Whether a save that renders the stored tag back must give the very bytes
// read: true unless it drops repeated leading ID3v2 tags or further ID3
// chunks, or renames an "id3 " chunk.
bool unchanged_by_rewrite(const ReadResult& result, const Data& data) {
  if (const auto* framed = dynamic_cast<const FramedLayout*>(result.layout.get())) {
    const ByteRange leading = framed->ranges().leading_id3v2;
    if (leading.empty()) return true;
    if (primary_tag_format(result.file_type) != TagFormat::Id3v2) return false;
    return parse_id3v2_header(std::span<const uint8_t>(data).first(10))->total_size() ==
           leading.length;
  }
  const auto* iff = dynamic_cast<const IffFormLayout*>(result.layout.get());
  std::vector<const IffChunk*> id3;
  for (const IffChunk& chunk : iff->form().chunks) {
    if (is_id3_chunk(chunk)) id3.push_back(&chunk);
  }
  return id3.empty() || (id3.size() == 1 && chunk_id_text(id3[0]->id) == "ID3 ");
}

enum class Render { StoredBytes, NewTag, NoBytes };

// The bytes of a new tag of the format: a title only, of an odd length.
Data new_tag(TagFormat format) {
  if (format == TagFormat::Ape) {
    return testing::ape_tag({.items = {testing::ape_item("Title", "Saved title!")}});
  }
  return testing::id3v2_tag("Saved title", 7);
}

TEST(SaveFixtures, SavedFilesReadBackWithTheirTagsAndAudio) {
  for (const std::string& path : fixtures_of_these_types()) {
    for (const Render render : {Render::StoredBytes, Render::NewTag, Render::NoBytes}) {
      SCOPED_TRACE(path + (render == Render::StoredBytes ? ": the stored tag"
                           : render == Render::NewTag    ? ": a new tag"
                                                         : ": no tag"));
      const Data data = testing::fixture_bytes(path);
      auto original = testing::read_data(data);
      if (!original) continue;  // the fixtures that show a read failing
      ASSERT_NE(original->layout, nullptr);
      auto result = testing::read_data(data);
      ASSERT_TRUE(result);

      const TagFormat primary = primary_tag_format(result->file_type);
      const Data bytes = render == Render::StoredBytes ? stored_primary(*result, data)
                         : render == Render::NewTag    ? new_tag(primary)
                                                       : Data{};
      testing::put_tag(*result, std::make_unique<FakeTag>(primary, bytes, bytes.empty()));
      // The other tags, a leading ID3v2 tag of FLAC, Monkey's Audio and
      // Musepack among them, keep their bytes.

      auto saved = testing::save_both(*result, data);
      ASSERT_TRUE(saved) << saved.error().text();
      if (render == Render::StoredBytes && unchanged_by_rewrite(*result, data)) {
        EXPECT_EQ(*saved, data);
      }
      auto again = testing::read_data(*saved);
      ASSERT_TRUE(again) << again.error().text();
      EXPECT_EQ(again->file_type, original->file_type);
      EXPECT_EQ(untouched_parts(*again, *saved), untouched_parts(*original, data));

      for (const auto& tag : original->tags) {
        const NativeTag* back = again->find(tag->format());
        const bool gone = tag->format() == primary && render == Render::NoBytes;
        if (gone || (tag->format() == primary && render == Render::NewTag)) continue;
        ASSERT_NE(back, nullptr) << tag_format_name(tag->format());
        testing::expect_same_tag(*back, *tag);
      }
      const NativeTag* back = again->find(primary);
      if (render == Render::NoBytes || (render == Render::StoredBytes && bytes.empty())) {
        EXPECT_EQ(back, nullptr);
      } else if (render == Render::NewTag) {
        ASSERT_NE(back, nullptr);
        const GenericTag view = back->to_generic();  // the item lives in the view
        const TagItem* title = view.first(ItemKey::TrackTitle);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(*title->text(), primary == TagFormat::Ape ? "Saved title!" : "Saved title");
      }
    }
  }
}

}  // namespace
}  // namespace tagsmith::engine
