// A ByteStream wrapper for the write tests: passes every call on to the
// stream it wraps, counts the calls of each kind and the bytes read and
// written, and makes chosen calls fail, to prove what a write touches and
// what a failure at any point leaves behind.
#pragma once

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/byte_stream.h"

namespace tagsmith::engine::testing {

class FailingStream final : public ByteStream {
 public:
  enum class Call : size_t { Read, Write, Seek, Size, Truncate, Reserve };
  static constexpr size_t kCallKinds = 6;

  explicit FailingStream(ByteStream& inner) : inner_(inner) {}

  // Makes call number n fail, counting the calls of every kind from 1 (0:
  // none); with `and_after`, every later call fails too.
  void fail_call(uint64_t n, bool and_after = false) {
    fail_kind_.reset();
    fail_at_ = n;
    fail_after_ = and_after;
  }
  // The same, counting only the calls of one kind.
  void fail_call_of(Call kind, uint64_t n, bool and_after = false) {
    fail_kind_ = kind;
    fail_at_ = n;
    fail_after_ = and_after;
  }
  // The operating-system error a failing call gives (EIO unless told).
  void fail_with(int error_number) { error_number_ = error_number; }
  // A failing write first passes on the first half of its bytes (a disk that
  // fills up during the write); a failing reserve first extends the stream
  // half-way (a reservation that ran out of space).
  void fail_partway(bool partway = true) { partway_ = partway; }

  uint64_t calls() const noexcept { return calls_; }
  uint64_t calls(Call kind) const noexcept { return by_kind_[index(kind)]; }
  uint64_t bytes_read() const noexcept { return bytes_read_; }
  uint64_t bytes_written() const noexcept { return bytes_written_; }
  // The largest single read and write passed on.
  size_t largest_read() const noexcept { return largest_read_; }
  size_t largest_write() const noexcept { return largest_write_; }
  // Where each write passed on began, in order.
  const std::vector<uint64_t>& write_positions() const noexcept { return write_positions_; }
  // The number of the first write, truncate or reserve (0: none yet).
  uint64_t first_change() const noexcept { return first_change_; }

  Result<size_t> read(std::span<uint8_t> dst) override {
    if (failing(Call::Read)) return unexpected(failure());
    auto n = inner_.read(dst);
    if (n) {
      bytes_read_ += *n;
      largest_read_ = std::max(largest_read_, *n);
    }
    return n;
  }
  Result<void> write(std::span<const uint8_t> src) override {
    if (failing(Call::Write)) {
      if (partway_) {
        const auto half = src.first(src.size() / 2);
        if (auto written = inner_.write(half); written) bytes_written_ += half.size();
      }
      return unexpected(failure());
    }
    const uint64_t at = inner_.position();
    auto written = inner_.write(src);
    if (written) {
      write_positions_.push_back(at);
      bytes_written_ += src.size();
      largest_write_ = std::max(largest_write_, src.size());
    }
    return written;
  }
  Result<void> seek(uint64_t position) override {
    if (failing(Call::Seek)) return unexpected(failure());
    return inner_.seek(position);
  }
  uint64_t position() const noexcept override { return inner_.position(); }
  Result<uint64_t> size() override {
    if (failing(Call::Size)) return unexpected(failure());
    return inner_.size();
  }
  Result<void> truncate(uint64_t length) override {
    if (failing(Call::Truncate)) return unexpected(failure());
    return inner_.truncate(length);
  }
  Result<void> reserve(uint64_t length) override {
    if (failing(Call::Reserve)) {
      if (partway_) {
        if (auto current = inner_.size(); current && *current < length) {
          (void)inner_.reserve(*current + (length - *current) / 2);
        }
      }
      return unexpected(failure());
    }
    return inner_.reserve(length);
  }

 private:
  static constexpr size_t index(Call kind) noexcept { return static_cast<size_t>(kind); }

  // Counts the call; true when it is to fail.
  bool failing(Call kind) noexcept {
    const uint64_t number = ++calls_;
    const uint64_t of_kind = ++by_kind_[index(kind)];
    const bool change = kind == Call::Write || kind == Call::Truncate || kind == Call::Reserve;
    if (change && first_change_ == 0) first_change_ = number;
    if (fail_at_ == 0 || (fail_kind_ && *fail_kind_ != kind)) return false;
    const uint64_t counted = fail_kind_ ? of_kind : number;
    return counted == fail_at_ || (fail_after_ && counted > fail_at_);
  }
  Error failure() const { return Error::os(error_number_); }

  ByteStream& inner_;
  uint64_t fail_at_ = 0;
  bool fail_after_ = false;
  std::optional<Call> fail_kind_;
  int error_number_ = EIO;
  bool partway_ = false;
  uint64_t calls_ = 0;
  std::array<uint64_t, kCallKinds> by_kind_{};
  uint64_t bytes_read_ = 0;
  uint64_t bytes_written_ = 0;
  size_t largest_read_ = 0;
  size_t largest_write_ = 0;
  uint64_t first_change_ = 0;
  std::vector<uint64_t> write_positions_;
};

// The failures the fault tests inject: the error a failing call gives, and
// whether it fails part-way (see FailingStream::fail_partway).
struct FaultMode {
  std::string name;
  int error_number;
  bool partway;
};

inline const std::vector<FaultMode> kFaultModes{
    {"an I/O error", EIO, false},
    {"a disk that fills up part-way through a call", ENOSPC, true},
};

}  // namespace tagsmith::engine::testing
