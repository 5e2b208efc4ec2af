// The arguments every C++ driver of the writing benchmark takes, and the
// line of JSON each prints (see run.js):
//
//   DRIVER <grow|fit> <title> <cover.jpg> <warm-up file> <file>...
//
// grow: each file gets <title> and <cover.jpg> as its front cover, in place
// of the one it has; fit: each file NNNN.ext gets the title
// "Track TITLE number N", as long as the corpus's "Track title number N".
// The warm-up file is written once, untimed; then every file once.
// Prints {"seconds": time of the pass, "files": count, "peakKib": VmHWM}.
#pragma once

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace bench {

struct WriteArgs {
  bool grow = false;
  std::string title;
  std::vector<char> cover;
  std::string warm_up;
  std::vector<std::string> files;
};

inline bool parse_write_args(int argc, char** argv, WriteArgs& args) {
  if (argc < 6) return false;
  args.grow = std::string(argv[1]) == "grow";
  args.title = argv[2];
  std::ifstream cover(argv[3], std::ios::binary);
  if (!cover) return false;
  args.cover.assign(std::istreambuf_iterator<char>(cover), std::istreambuf_iterator<char>());
  args.warm_up = argv[4];
  args.files.assign(argv + 5, argv + argc);
  return true;
}

// The fitting title of a corpus file: its number is its name's.
inline std::string fit_title(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  return "Track TITLE number " + std::to_string(std::stoul(name));
}

// The process's own high-water mark of resident memory. (ru_maxrss is not:
// across exec it keeps the figure of the process that spawned it.)
inline long own_peak_kib() {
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

// Writes the warm-up file, then times one pass over the files.
template <typename Write>
int run_pass(const WriteArgs& args, Write write) {
  if (!write(args.warm_up)) {
    std::fprintf(stderr, "failed to write %s\n", args.warm_up.c_str());
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& file : args.files) {
    if (!write(file)) {
      std::fprintf(stderr, "failed to write %s\n", file.c_str());
      return 1;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("{\"seconds\": %.6f, \"files\": %zu, \"peakKib\": %ld}\n", seconds, args.files.size(),
              own_peak_kib());
  return 0;
}

}  // namespace bench
