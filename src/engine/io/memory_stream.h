// A ByteStream over a byte vector that the stream owns. Writing past the end
// extends the data; truncate shortens or extends it; reserve grows it.
#pragma once

#include <vector>

#include "engine/io/byte_stream.h"

namespace tagsmith::engine {

class MemoryStream final : public ByteStream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  Result<size_t> read(std::span<uint8_t> dst) override;
  Result<void> seek(uint64_t position) override;
  uint64_t position() const noexcept override { return position_; }
  Result<uint64_t> size() override { return static_cast<uint64_t>(bytes_.size()); }
  Result<void> write(std::span<const uint8_t> src) override;
  Result<void> truncate(uint64_t length) override;
  Result<void> reserve(uint64_t length) override;

  const std::vector<uint8_t>& bytes() const noexcept { return bytes_; }
  std::vector<uint8_t> take_bytes() && { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t position_ = 0;
};

// A read-only ByteStream over bytes owned by someone else, who keeps them
// alive and unchanged while the stream is used.
class SpanStream final : public ByteStream {
 public:
  explicit SpanStream(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  Result<size_t> read(std::span<uint8_t> dst) override;
  Result<void> seek(uint64_t position) override;
  uint64_t position() const noexcept override { return position_; }
  Result<uint64_t> size() override { return static_cast<uint64_t>(bytes_.size()); }

 private:
  std::span<const uint8_t> bytes_;
  uint64_t position_ = 0;
};

}  // namespace tagsmith::engine
