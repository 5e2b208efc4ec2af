#include "engine/io/read_watch.h"

namespace tagsmith::engine {

// The order matters: the times are taken before the lock is tested at the
// start and after it is tested at the end, so that a write that runs entirely
// between the two tests changes the times taken around them.
ReadWatch ReadWatch::start(int fd) {
  auto version = version_of_descriptor(fd);
  if (!version) return ReadWatch();
  return start(fd, *version);
}

ReadWatch ReadWatch::start(int fd, const FileVersion& version) {
  ReadWatch watch;
  watch.marks_ = in_place_marks(version.identity);
  watch.version_ = version;
  watch.writing_ = in_place_write_running(fd);
  return watch;
}

ReadWatch::Overlap ReadWatch::overlap(int fd) const {
  if (!version_) return Overlap::kChange;
  if (writing_ || !marks_.idle() || in_place_write_running(fd) ||
      in_place_marks(version_->identity) != marks_) {
    return Overlap::kMarkedWrite;
  }
  auto version = version_of_descriptor(fd);
  if (!version || *version != *version_) return Overlap::kChange;
  return Overlap::kNone;
}

}  // namespace tagsmith::engine
