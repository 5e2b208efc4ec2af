// One measurement of the in-place edit benchmark per process, so that the
// peak RSS reported is that measurement's own (see run.js):
//
//   in_place_edit make FILE MB      writes FILE: a 64 KiB "tag", then audio
//   in_place_edit edit KIND FILE [CHUNK]
//                                   applies one plan to FILE in place: grow
//                                   (the tag becomes 130 KiB longer), shrink
//                                   (130 KiB shorter) or same (same length),
//                                   moving CHUNK bytes at a time (default:
//                                   the engine's)
//   in_place_edit idle FILE         opens FILE for writing, reads 64 KiB: the
//                                   process's own floor
//   in_place_edit cp FILE           runs cp FILE FILE.copy and removes the copy
//   in_place_edit settle FILE       writes FILE's dirty pages back (fsync), so
//                                   that every measurement starts alike: ext4
//                                   starts writing a whole file back when it
//                                   is closed after a truncation, and the next
//                                   writer would otherwise compete with that
//
// Each prints one line of JSON: the time in milliseconds and the peak RSS in
// KiB (for the copy: cp's, from wait4, which counts at least this driver's
// own small footprint at the fork).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/edit/apply_plan.h"
#include "engine/io/file_stream.h"

namespace {

using tagsmith::engine::EditPlan;
using tagsmith::engine::FileStream;

constexpr uint64_t kTag = 64 * 1024;
constexpr uint64_t kChange = 130 * 1024;

double now_ms() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The process's own high-water mark of resident memory. (ru_maxrss is not:
// across exec it keeps the figure of the process that spawned it.)
long own_peak_kib() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status)) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  }
  std::fclose(status);
  return kib;
}

int fail(const std::string& what) {
  std::fprintf(stderr, "in_place_edit: %s\n", what.c_str());
  return 1;
}

int make(const std::string& path, uint64_t megabytes) {
  auto created = tagsmith::engine::write_whole_file(path, std::vector<uint8_t>(kTag, 'T'));
  if (!created) return fail(created.error().text());
  auto file = FileStream::open_read_write(path);
  if (!file) return fail(file.error().text());
  std::vector<uint8_t> block(1 << 20);
  uint64_t state = 88172645463325252ull;
  const uint64_t total = megabytes << 20;
  if (!file->seek(kTag)) return fail("seek");
  for (uint64_t done = kTag; done < total; done += block.size()) {
    for (uint8_t& byte : block) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      byte = static_cast<uint8_t>(state);
    }
    const size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), total - done));
    if (auto written = file->write(std::span(block).first(n)); !written) {
      return fail(written.error().text());
    }
  }
  return 0;
}

int edit(const std::string& path, const std::string& kind, size_t chunk) {
  const double start = now_ms();
  auto file = FileStream::open_read_write(path);
  if (!file) return fail(file.error().text());
  auto size = file->size();
  if (!size) return fail(size.error().text());
  // The tag at the start is [0, old) and becomes `fresh` bytes long.
  uint64_t old = kTag;
  uint64_t fresh = kTag;
  if (kind == "grow") fresh = kTag + kChange;
  if (kind == "shrink") old = kTag + kChange;
  EditPlan plan{*size, {{{0, old}, std::vector<uint8_t>(fresh, 'N')}}};
  if (auto applied = tagsmith::engine::apply_plan_in_place(*file, plan, chunk); !applied) {
    return fail(applied.error().text());
  }
  const double elapsed = now_ms() - start;
  std::printf("{\"ms\": %.3f, \"rss_kib\": %ld}\n", elapsed, own_peak_kib());
  return 0;
}

int idle(const std::string& path) {
  auto file = FileStream::open_read_write(path);
  if (!file) return fail(file.error().text());
  std::vector<uint8_t> head(kTag);
  if (!file->read(head)) return fail("read");
  std::printf("{\"ms\": 0, \"rss_kib\": %ld}\n", own_peak_kib());
  return 0;
}

int copy(const std::string& path) {
  const std::string target = path + ".copy";
  const double start = now_ms();
  const pid_t child = fork();
  if (child < 0) return fail("fork");
  if (child == 0) {
    execlp("cp", "cp", path.c_str(), target.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return fail("wait4");
  const double elapsed = now_ms() - start;
  unlink(target.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return fail("cp failed");
  std::printf("{\"ms\": %.3f, \"rss_kib\": %ld}\n", elapsed, usage.ru_maxrss);
  return 0;
}

int settle(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 || fsync(fd) != 0) return fail("fsync");
  close(fd);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "make") return make(args[1], std::stoull(args[2]));
  if ((args.size() == 3 || args.size() == 4) && args[0] == "edit") {
    const size_t chunk = args.size() == 4 ? std::stoull(args[3]) : tagsmith::engine::kMoveChunk;
    return edit(args[2], args[1], chunk);
  }
  if (args.size() == 2 && args[0] == "idle") return idle(args[1]);
  if (args.size() == 2 && args[0] == "cp") return copy(args[1]);
  if (args.size() == 2 && args[0] == "settle") return settle(args[1]);
  return fail(
      "usage: make FILE MB | edit grow|shrink|same FILE [CHUNK] | idle FILE | cp FILE | "
      "settle FILE");
}
