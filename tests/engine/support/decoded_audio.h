// The audio that ffmpeg decodes from files, as an MD5 of its samples
// (`ffmpeg -i F -map 0:a -f md5`): the proof that a save left alone the audio
// a decoder sees.
#pragma once

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tool_runs.h"

namespace tagsmith::engine::testing {

struct DecodedAudio {
  // "MD5=<hex>" for each file, in order; nothing for a file ffmpeg decodes
  // no audio from.
  std::vector<std::optional<std::string>> md5s;
  // What the ffmpeg runs reported at the error level: nothing when every
  // file decoded cleanly.
  std::string errors;
};

// The MD5 of no samples at all.
inline const std::string kNoAudio = "MD5=d41d8cd98f00b204e9800998ecf8427e";

namespace decoding {

// One ffmpeg run over paths[begin, end), with one output per input.
inline DecodedAudio decode_share(const std::vector<std::string>& paths, size_t begin, size_t end,
                                 const TempDir& dir) {
  const auto output = [&dir](size_t i) { return dir.file("md5-" + std::to_string(i)); };
  std::string inputs;
  std::string outputs;
  for (size_t i = begin; i < end; ++i) {
    inputs += " -i " + quoted(paths[i]);
    outputs += " -map " + std::to_string(i - begin) + ":a -f md5 " + quoted(output(i));
  }
  const CommandResult run =
      run_command("ffmpeg -nostdin -v error -y -threads 1" + inputs + outputs + " 2>&1");
  DecodedAudio share{std::vector<std::optional<std::string>>(end - begin), run.output};
  if (run.status != 0) return share;
  for (size_t i = begin; i < end; ++i) {
    std::ifstream in(output(i));
    std::string line;
    if (std::getline(in, line) && line.rfind("MD5=", 0) == 0) share.md5s[i - begin] = line;
  }
  return share;
}

// The same, once more file by file when the run fails (ffmpeg stops at the
// first input it cannot decode), so that only those files go without an MD5.
inline DecodedAudio decode_share_or_each(const std::vector<std::string>& paths, size_t begin,
                                         size_t end, const TempDir& dir) {
  DecodedAudio share = decode_share(paths, begin, end, dir);
  const bool failed = std::none_of(share.md5s.begin(), share.md5s.end(),
                                   [](const auto& md5) { return md5.has_value(); });
  if (!failed || end - begin < 2) return share;
  for (size_t i = begin; i < end; ++i) {
    DecodedAudio one = decode_share(paths, i, i + 1, dir);
    share.md5s[i - begin] = one.md5s.front();
    share.errors += one.errors;
  }
  return share;
}

}  // namespace decoding

// The decoded audio of every file, from a few ffmpeg processes at once that
// each take a share of the files (starting ffmpeg costs more than decoding a
// small file).
inline DecodedAudio decode_audio(const std::vector<std::string>& paths) {
  constexpr size_t kProcesses = 4;
  const TempDir dir("ffmpeg");
  const size_t share = std::max<size_t>(1, (paths.size() + kProcesses - 1) / kProcesses);
  std::vector<std::future<DecodedAudio>> running;
  for (size_t begin = 0; begin < paths.size(); begin += share) {
    running.push_back(std::async(std::launch::async, decoding::decode_share_or_each,
                                 std::cref(paths), begin, std::min(paths.size(), begin + share),
                                 std::cref(dir)));
  }
  DecodedAudio all;
  for (auto& part : running) {
    DecodedAudio done = part.get();
    all.md5s.insert(all.md5s.end(), done.md5s.begin(), done.md5s.end());
    all.errors += done.errors;
  }
  return all;
}

inline std::vector<std::optional<std::string>> decoded_md5s(const std::vector<std::string>& paths) {
  return decode_audio(paths).md5s;
}

}  // namespace tagsmith::engine::testing
