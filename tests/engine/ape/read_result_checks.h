// Helpers for the container tests (Monkey's Audio, Musepack, WavPack): what a
// read result holds, and the checks the three readers must pass alike.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ape/ape_bytes.h"
#include "engine/io/memory_stream.h"
#include "engine/read_options.h"
#include "engine/read_result.h"
#include "support/counting_stream.h"

namespace tagsmith::engine::testing {

inline std::vector<TagFormat> formats_of(const ReadResult& result) {
  std::vector<TagFormat> formats;
  for (const auto& tag : result.tags) formats.push_back(tag->format());
  return formats;
}

// The text of the first item of `key` in the tag of `format`, if any.
inline std::optional<std::string> first_text(const ReadResult& result, TagFormat format,
                                             ItemKey key) {
  const NativeTag* tag = result.find(format);
  if (!tag) return std::nullopt;
  const GenericTag generic = tag->to_generic();
  const TagItem* item = generic.first(key);
  if (!item || !item->text()) return std::nullopt;
  return *item->text();
}

// Every text of the items of `key` in the tag of `format`, in order.
inline std::vector<std::string> texts_of(const ReadResult& result, TagFormat format, ItemKey key) {
  std::vector<std::string> texts;
  const NativeTag* tag = result.find(format);
  if (!tag) return texts;
  for (const TagItem& item : tag->to_generic().items) {
    if (item.key == key && item.text()) texts.push_back(*item.text());
  }
  return texts;
}

// What a fixture must read as: its tags in order, and some texts.
struct ExpectedText {
  TagFormat format;
  ItemKey key;
  std::vector<std::string> texts;
};
struct FixtureCase {
  const char* path;
  std::vector<TagFormat> formats;
  std::vector<ExpectedText> texts;
};

inline void expect_fixture(const ReadResult& result, const FixtureCase& c) {
  EXPECT_EQ(formats_of(result), c.formats);
  for (const ExpectedText& expected : c.texts) {
    EXPECT_EQ(texts_of(result, expected.format, expected.key), expected.texts)
        << tag_format_name(expected.format) << " " << item_key_name(expected.key);
  }
  if (const NativeTag* ape = result.find(TagFormat::Ape)) {
    EXPECT_TRUE(ape->to_generic().pictures.empty());
  }
}

// The bytes of a file: leading bytes, the stream, then trailing bytes.
inline Bytes file_of(const Bytes& leading, const Bytes& stream, const Bytes& trailing) {
  Bytes out = leading;
  append(out, stream);
  append(out, trailing);
  return out;
}

// The reader of one of the three containers.
using ContainerRead = Result<ReadResult> (*)(ByteStream&, const ReadOptions&);

// How many bytes the reader reads of the file; a failed read fails the test.
inline uint64_t bytes_read_by(ContainerRead read, const Bytes& file) {
  MemoryStream inner(file);
  CountingStream stream(inner);
  auto result = read(stream, ReadOptions{});
  EXPECT_TRUE(result) << result.error().text();
  return stream.bytes_read();
}

// A footer that declares more bytes than the file holds belongs to no tag of
// it: like one that reaches back into the audio, it is read as audio. (Its
// verdict depends only on the bytes after the audio start, so that a save
// resizing the tags before the audio does not change it.)
inline void expect_oversized_ape_footer_read_as_audio(ContainerRead read, const Bytes& audio) {
  const Bytes lying = ape_tag({.header = false, .items = {ape_item("Title", "T")}, .size = 5000});
  MemoryStream stream(file_of({}, audio, lying));
  auto result = read(stream, ReadOptions{});
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->find(TagFormat::Ape), nullptr);
}

}  // namespace tagsmith::engine::testing
