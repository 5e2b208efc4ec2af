#include "engine/edit/apply_plan_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>

#include "engine/io/block_pool.h"
#include "engine/io/stream_read.h"

namespace tagsmith::engine {
namespace {

// The refusals of copy_file_range that mean "not between these files" (an
// old kernel, two file systems, a file system or file without it), after
// which the copy goes on through a buffer.
bool cannot_copy_here(int error_number) noexcept {
  return error_number == ENOSYS || error_number == EXDEV || error_number == EINVAL ||
         error_number == EOPNOTSUPP || error_number == ENOTSUP || error_number == ETXTBSY ||
         error_number == EPERM || error_number == EBADF;
}

// At most this many bytes per call, so that a kill waits for no long copy.
constexpr uint64_t kMostPerCall = uint64_t{64} << 20;

class FileCopier final : public KeptCopier {
 public:
  FileCopier(FileStream& source, FileStream& out, size_t buffer_size)
      : source_(source), out_(out), buffer_size_(buffer_size) {}

  Result<void> copy(uint64_t offset, uint64_t length) override {
    uint64_t done = 0;
    if (in_kernel_) {
      auto copied = copy_in_kernel(offset, length, done);
      if (!copied) return copied;
    }
    if (done == length) return {};
    // Through the buffer from where the kernel stopped.
    if (!buffer_) buffer_.emplace(buffer_size_);
    const std::span<uint8_t> memory = buffer_->span();
    while (done < length) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(memory.size(), length - done));
      const std::span<uint8_t> chunk = memory.first(n);
      if (auto read = read_exact_at(source_, offset + done, chunk); !read) return read;
      if (auto written = out_.write(chunk); !written) return written;
      done += n;
    }
    return {};
  }

 private:
  // Copies what the kernel will of the range, counting it in `done`, and
  // leaves the output's position behind it.
  Result<void> copy_in_kernel(uint64_t offset, uint64_t length, uint64_t& done) {
    const uint64_t start = out_.position();
    while (done < length) {
      if (offset + done > static_cast<uint64_t>(std::numeric_limits<off_t>::max()) ||
          start + done > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
        in_kernel_ = false;
        break;
      }
      off_t from = static_cast<off_t>(offset + done);
      off_t to = static_cast<off_t>(start + done);
      const size_t n = static_cast<size_t>(std::min(length - done, kMostPerCall));
      const ssize_t copied =
          ::copy_file_range(source_.native_handle(), &from, out_.native_handle(), &to, n, 0);
      if (copied < 0) {
        const int failure = errno;
        if (failure == EINTR) continue;
        if (!cannot_copy_here(failure)) return unexpected(Error::os(failure));
        in_kernel_ = false;
        break;
      }
      // The source ends before the range: not the content the plan was made for.
      if (copied == 0) return unexpected(Error::io(kUnexpectedEof));
      done += static_cast<uint64_t>(copied);
    }
    return out_.seek(start + done);
  }

  FileStream& source_;
  FileStream& out_;
  const size_t buffer_size_;
  std::optional<FillableBytes> buffer_;  // made at the first copy that falls back
  bool in_kernel_ = true;
};

}  // namespace

Result<void> apply_plan_to_file(FileStream& source, const EditPlan& plan, FileStream& out,
                                size_t copy_chunk) {
  std::optional<FileCopier> copier;
  return apply_plan_to_stream_with(source, plan, out, [&](uint64_t longest_kept) -> KeptCopier& {
    return copier.emplace(
        source, out,
        static_cast<size_t>(std::min<uint64_t>(longest_kept, std::max<size_t>(copy_chunk, 1))));
  });
}

}  // namespace tagsmith::engine
