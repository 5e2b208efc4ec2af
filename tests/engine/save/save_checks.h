// Reading, saving both ways and comparing, for the container save tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/io/memory_stream.h"
#include "engine/probe.h"
#include "engine/read.h"
#include "engine/save.h"

namespace tagsmith::engine::testing {

using Data = std::vector<uint8_t>;

// Recognises and reads the bytes as the engine's operations do.
inline Result<ReadResult> read_data(const Data& data) {
  SpanStream stream(data);
  auto type = probe(stream);
  if (!type) return unexpected(std::move(type).error());
  if (!*type) return unexpected(Error::unknown_format());
  return read(stream, **type);
}

// A stream over a copy of some bytes that records every write and truncate,
// to show what an in-place save touched.
class WriteLog final : public ByteStream {
 public:
  explicit WriteLog(Data bytes) : inner_(std::move(bytes)) {}

  Result<size_t> read(std::span<uint8_t> dst) override { return inner_.read(dst); }
  Result<void> seek(uint64_t position) override { return inner_.seek(position); }
  uint64_t position() const noexcept override { return inner_.position(); }
  Result<uint64_t> size() override { return inner_.size(); }
  Result<void> write(std::span<const uint8_t> src) override {
    writes_.push_back({inner_.position(), src.size()});
    return inner_.write(src);
  }
  Result<void> truncate(uint64_t length) override {
    truncated_ = true;
    return inner_.truncate(length);
  }

  const Data& bytes() const noexcept { return inner_.bytes(); }
  // Every write as [offset, offset + length).
  const std::vector<ByteRange>& writes() const noexcept { return writes_; }
  bool truncated() const noexcept { return truncated_; }

 private:
  MemoryStream inner_;
  std::vector<ByteRange> writes_;
  bool truncated_ = false;
};

// Saves the result in place (over a copy of `data`) and into new bytes. Both
// must agree: the same bytes, or the same error with the copy untouched.
inline Result<Data> save_both(const ReadResult& result, const Data& data,
                              const WriteOptions& options = {}) {
  auto to_bytes = save_to_bytes(result, data, options);
  WriteLog stream(data);
  auto in_place = save(result, stream, options);
  EXPECT_EQ(to_bytes.has_value(), in_place.has_value());
  if (!to_bytes) {
    if (!in_place) {
      EXPECT_EQ(in_place.error().text(), to_bytes.error().text());
    }
    EXPECT_TRUE(stream.writes().empty()) << "a failed save wrote data";
    EXPECT_EQ(stream.bytes(), data);
    return to_bytes;
  }
  EXPECT_EQ(stream.bytes(), *to_bytes) << "in place and to bytes differ";
  return to_bytes;
}

// Whether two tags read the same through their generic views.
inline void expect_same_tag(const NativeTag& read_back, const NativeTag& original) {
  const GenericTag a = read_back.to_generic();
  const GenericTag b = original.to_generic();
  EXPECT_EQ(a.format, b.format);
  EXPECT_EQ(a.items, b.items) << tag_format_name(a.format);
  EXPECT_EQ(a.pictures, b.pictures) << tag_format_name(a.format);
}

}  // namespace tagsmith::engine::testing
