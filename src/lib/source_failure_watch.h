// A ByteStream that passes every call on to the stream it watches and keeps
// the first failure that stream reported.
//
// The engine's errors do not say where a failure began: a read of the file
// that the system refused, or bytes that are missing or damaged (a short
// read becomes "failed to fill whole buffer" above the stream). Watching the
// file stream itself tells the two apart: whatever it reports is the
// system's.
#pragma once

#include <optional>

#include "engine/io/byte_stream.h"

namespace tagsmith {

class SourceFailureWatch final : public engine::ByteStream {
 public:
  explicit SourceFailureWatch(engine::ByteStream& source) : source_(source) {}

  engine::Result<size_t> read(std::span<uint8_t> dst) override { return kept(source_.read(dst)); }
  engine::Result<void> seek(uint64_t position) override { return kept(source_.seek(position)); }
  uint64_t position() const noexcept override { return source_.position(); }
  engine::Result<uint64_t> size() override { return kept(source_.size()); }

  // The first failure of the watched stream, if there was one.
  const std::optional<engine::Error>& failure() const noexcept { return failure_; }

 private:
  template <class T>
  engine::Result<T> kept(engine::Result<T> result) {
    if (!result && !failure_) failure_ = result.error();
    return result;
  }

  engine::ByteStream& source_;
  std::optional<engine::Error> failure_;
};

}  // namespace tagsmith
