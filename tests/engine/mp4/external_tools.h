// What ffmpeg and ffprobe make of an MP4 file, for the write tests (the
// tools are run through support/tool_runs.h).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "support/temp_dir.h"
#include "support/tool_runs.h"

namespace tagsmith::engine::mp4::testing {

using engine::testing::CommandResult;
using engine::testing::kPython;
using engine::testing::missing_tools;
using engine::testing::python_command;
using engine::testing::quoted;
using engine::testing::run_command;
using engine::testing::skip_or_fail;
using engine::testing::TempDir;

// What ffmpeg makes of the audio of a file: the checksum of every packet of
// every audio stream as stored (so each chunk offset must still point at
// its chunk), and the checksum of all the decoded audio.
struct AudioDigest {
  std::string packets;
  std::string decoded;
  size_t packet_count = 0;
  bool operator==(const AudioDigest& other) const {
    return packets == other.packets && decoded == other.decoded;
  }
};

// Runs one ffmpeg with both outputs; `scratch` names files it may write.
inline std::optional<AudioDigest> audio_digest(const std::string& path,
                                               const std::string& scratch) {
  const std::string packets_file = scratch + ".framemd5";
  const std::string decoded_file = scratch + ".md5";
  const auto run = run_command("ffmpeg -nostdin -v error -y -i " + quoted(path) +
                               " -map 0:a -c copy -f framemd5 " + quoted(packets_file) +
                               " -map 0:a -f md5 " + quoted(decoded_file) + " 2>&1");
  if (run.status != 0 || !run.output.empty()) {
    ADD_FAILURE() << path << ": " << run.output;
    return std::nullopt;
  }
  auto slurp = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  AudioDigest digest{slurp(packets_file), slurp(decoded_file), 0};
  size_t at = 0;
  while ((at = digest.packets.find('\n', at)) != std::string::npos) {
    ++at;
    if (at < digest.packets.size() && digest.packets[at] != '#') ++digest.packet_count;
  }
  return digest;
}

// What ffprobe says about the container and its streams at the error level:
// nothing, and a zero exit status, for a sound file.
inline CommandResult ffprobe_errors(const std::string& path) {
  return run_command("ffprobe -v error -show_format -show_streams " + quoted(path) +
                     " 2>&1 >/dev/null");
}

}  // namespace tagsmith::engine::mp4::testing
