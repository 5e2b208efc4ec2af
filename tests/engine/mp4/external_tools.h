// Running the independent tools the write tests check saved files with
// (ffmpeg, ffprobe, mutagen, exiftool). A missing tool skips the check,
// visibly; when the CI environment variable is set it fails instead.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <span>
#include <string>

namespace tagsmith::engine::mp4::testing {

// Debian's python3-mutagen belongs to this interpreter, not to whichever
// python3 comes first on PATH.
inline constexpr const char* kPython = "/usr/bin/python3";

struct ToolOutput {
  int status = -1;
  std::string out;  // standard output; standard error goes along when asked
};

inline ToolOutput run_command(const std::string& command) {
  ToolOutput result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    result.out.append(buffer.data(), n);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

inline std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// Whether every tool is there; a missing one fails the test under CI and
// is reported (the caller then skips) otherwise.
inline bool have_tools(std::initializer_list<std::string> tools) {
  std::string missing;
  for (const std::string& tool : tools) {
    const std::string probe = tool == "mutagen"
                                  ? std::string(kPython) + " -c 'import mutagen.mp4' 2>/dev/null"
                                  : "command -v " + tool + " >/dev/null 2>&1";
    if (run_command(probe).status != 0) missing += " " + tool;
  }
  if (missing.empty()) return true;
  if (std::getenv("CI") != nullptr) ADD_FAILURE() << "missing tools under CI:" << missing;
  std::fprintf(stderr, "skipping: missing tools:%s\n", missing.c_str());
  return false;
}

// A folder of its own under the system's temporary folder, removed with it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tagsmith-mp4-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string file(const std::string& name) const { return (path_ / name).string(); }
  std::string write(const std::string& name, std::span<const uint8_t> bytes) const {
    const std::string path = file(name);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good()) << path;
    return path;
  }

 private:
  std::filesystem::path path_;
};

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
  if (run.status != 0 || !run.out.empty()) {
    ADD_FAILURE() << path << ": " << run.out;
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
inline ToolOutput ffprobe_errors(const std::string& path) {
  return run_command("ffprobe -v error -show_format -show_streams " + quoted(path) +
                     " 2>&1 >/dev/null");
}

}  // namespace tagsmith::engine::mp4::testing
