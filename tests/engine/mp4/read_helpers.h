// Reading built bytes through the MP4 reader, for the tests.
#pragma once

#include <gtest/gtest.h>

#include "box_builder.h"
#include "engine/io/memory_stream.h"
#include "engine/mp4/mp4_file.h"
#include "engine/mp4/mp4_ilst.h"
#include "engine/mp4/mp4_structure.h"

namespace tagsmith::engine::mp4::testing {

inline Result<ReadResult> read_bytes(const Bytes& file, const ReadOptions& options = {}) {
  SpanStream stream(file);
  return read_mp4_file(stream, options);
}

inline Result<Mp4Structure> read_structure(const Bytes& file, const ReadOptions& options = {},
                                           const Limits& limits = {}) {
  SpanStream stream(file);
  return read_mp4_structure(stream, options, limits);
}

// The generic view of the file's ilst; an empty tag (and a test failure) when
// the read fails or finds no ilst.
inline GenericTag read_generic(const Bytes& file, const ReadOptions& options = {}) {
  auto result = read_bytes(file, options);
  if (!result) {
    ADD_FAILURE() << "read failed: " << result.error().text();
    return {};
  }
  const NativeTag* tag = result->find(TagFormat::Mp4Ilst);
  if (tag == nullptr) {
    ADD_FAILURE() << "no ilst tag";
    return {};
  }
  return tag->to_generic();
}

inline Bytes to_bytes(std::span<const uint8_t> bytes) {
  return {bytes.begin(), bytes.end()};
}

// The stored bytes of a box of the file.
inline Bytes slice(const Bytes& file, const BoxHeader& box) {
  return {file.begin() + static_cast<std::ptrdiff_t>(box.offset),
          file.begin() + static_cast<std::ptrdiff_t>(box.end())};
}

inline std::vector<std::string> texts_of(const GenericTag& tag, ItemKey key) {
  std::vector<std::string> texts;
  for (const TagItem& item : tag.items) {
    if (item.key == key && item.text() != nullptr) texts.push_back(*item.text());
  }
  return texts;
}

}  // namespace tagsmith::engine::mp4::testing
