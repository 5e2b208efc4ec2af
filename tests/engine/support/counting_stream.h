// A ByteStream wrapper for tests: counts the bytes read and written through
// it (and where the writes went), and can make the Nth read fail, to prove
// what a parser or a writer touches and how it fails.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "engine/io/byte_stream.h"

namespace tagsmith::engine::testing {

class CountingStream final : public ByteStream {
 public:
  explicit CountingStream(ByteStream& inner) : inner_(inner) {}

  // Makes read number n (counting from 1) fail with EIO; 0 never fails.
  void fail_read_number(uint64_t n) { fail_at_ = n; }

  uint64_t bytes_read() const noexcept { return bytes_read_; }
  uint64_t reads() const noexcept { return reads_; }
  uint64_t bytes_written() const noexcept { return bytes_written_; }
  // One past the last byte written; 0 before any write.
  uint64_t written_end() const noexcept { return written_end_; }

  Result<size_t> read(std::span<uint8_t> dst) override {
    ++reads_;
    if (fail_at_ != 0 && reads_ == fail_at_) return unexpected(Error::os(EIO));
    auto n = inner_.read(dst);
    if (n) bytes_read_ += *n;
    return n;
  }
  Result<void> seek(uint64_t position) override { return inner_.seek(position); }
  uint64_t position() const noexcept override { return inner_.position(); }
  Result<uint64_t> size() override { return inner_.size(); }
  Result<void> write(std::span<const uint8_t> src) override {
    const uint64_t at = inner_.position();
    auto written = inner_.write(src);
    if (written) {
      bytes_written_ += src.size();
      if (!src.empty()) written_end_ = std::max(written_end_, at + src.size());
    }
    return written;
  }
  Result<void> truncate(uint64_t length) override { return inner_.truncate(length); }

 private:
  ByteStream& inner_;
  uint64_t bytes_read_ = 0;
  uint64_t reads_ = 0;
  uint64_t fail_at_ = 0;
  uint64_t bytes_written_ = 0;
  uint64_t written_end_ = 0;
};

}  // namespace tagsmith::engine::testing
