#include "engine/io/read_watch.h"

namespace tagsmith::engine {

// The order matters: the times are taken before the lock is tested at the
// start and after it is tested at the end, so that a write that runs entirely
// between the two tests changes the times taken around them.
ReadWatch ReadWatch::start(int fd) {
  ReadWatch watch;
  auto version = version_of_descriptor(fd);
  if (!version) return watch;
  watch.marks_ = in_place_marks(version->identity);
  watch.version_ = *version;
  watch.writing_ = in_place_write_running(fd);
  return watch;
}

bool ReadWatch::unchanged(int fd) const {
  if (!version_ || writing_ || !marks_.idle()) return false;
  if (in_place_write_running(fd)) return false;
  auto version = version_of_descriptor(fd);
  return version && *version == *version_ && in_place_marks(version->identity) == marks_;
}

}  // namespace tagsmith::engine
