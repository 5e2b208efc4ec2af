#include "engine/id3v2/frame_inflate.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace tagsmith::engine::id3v2 {
namespace {

constexpr size_t kDefaultFirstStep = size_t{64} << 10;
constexpr size_t kLargestStep = size_t{4} << 20;
// Deflate never expands data by more than about 1032 to 1.
constexpr size_t kMaxDeflateRatio = 1032;

Error decompression_error() {
  return Error::id3v2("Failed to decompress frame: deflate decompression error");
}
Error dictionary_error() {
  return Error::id3v2(
      "Failed to decompress frame: deflate decompression error: requires a dictionary");
}

// Owns a z_stream set up for inflating.
class Inflater {
 public:
  Inflater() { ok_ = inflateInit(&stream_) == Z_OK; }
  ~Inflater() {
    if (ok_) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  bool ok() const noexcept { return ok_; }
  z_stream& stream() noexcept { return stream_; }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

// The first output step: the declared size (plus one byte, so that a stream
// of exactly that size ends in one call), but never more than the input can
// inflate to, nor more than one large step.
size_t first_step(size_t compressed_size, size_t expected_size) noexcept {
  if (expected_size == 0) return kDefaultFirstStep;
  const size_t most = compressed_size * kMaxDeflateRatio + 1024;
  return std::min({expected_size + 1, most, kLargestStep});
}

}  // namespace

Result<std::vector<uint8_t>> inflate_frame(std::span<const uint8_t> compressed,
                                           size_t expected_size, size_t limit) {
  // zlib counts input in 32-bit units; a frame never comes near that.
  if (compressed.size() > std::numeric_limits<uInt>::max()) {
    return unexpected(Error::too_much_data());
  }
  Inflater inflater;
  if (!inflater.ok()) return unexpected(Error::alloc_failed());
  z_stream& z = inflater.stream();
  z.next_in = const_cast<Bytef*>(compressed.data());
  z.avail_in = static_cast<uInt>(compressed.size());

  // One byte of room past the limit tells "exactly the limit" from "more".
  const size_t capacity = limit + 1;
  std::vector<uint8_t> out;
  size_t step = first_step(compressed.size(), expected_size);
  for (;;) {
    const size_t produced = out.size();
    out.resize(produced + std::min(step, capacity - produced));
    z.next_out = out.data() + produced;
    z.avail_out = static_cast<uInt>(out.size() - produced);
    const int status = inflate(&z, Z_NO_FLUSH);
    out.resize(out.size() - z.avail_out);
    if (out.size() > limit) return unexpected(Error::too_much_data());
    switch (status) {
      case Z_STREAM_END: return out;
      case Z_OK: break;
      case Z_NEED_DICT: return unexpected(dictionary_error());
      case Z_MEM_ERROR: return unexpected(Error::alloc_failed());
      default: return unexpected(decompression_error());  // damaged or cut short
    }
    // All input used, room left, and still no end: the stream is cut short.
    if (z.avail_in == 0 && z.avail_out != 0) return unexpected(decompression_error());
    step = std::min(step * 2, kLargestStep);
  }
}

}  // namespace tagsmith::engine::id3v2
