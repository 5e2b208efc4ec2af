// The audio that ffmpeg decodes from a file, as an MD5 of its samples: the
// proof that a save left the audio a decoder sees alone.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <vector>

namespace tagsmith::engine::testing {

inline bool ffmpeg_available() {
  static const bool available = std::system("ffmpeg -version >/dev/null 2>&1") == 0;
  return available;
}

// Why the decoded audio cannot be checked here, if it cannot. Tests skip
// then, except under CI, where they fail.
inline std::optional<std::string> ffmpeg_missing() {
  if (ffmpeg_available()) return std::nullopt;
  return std::string("ffmpeg is not installed: the decoded audio is not checked");
}

// A file in a directory of its own, removed with it.
class TemporaryFile {
 public:
  TemporaryFile(const std::vector<uint8_t>& bytes, const std::string& extension) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tagsmith-save-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    path_ = dir_ / ("audio" + extension);
    std::ofstream out(path_, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  ~TemporaryFile() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path path_;
};

// "MD5=<hex>" of the audio ffmpeg decodes from each file, all from one
// ffmpeg process; nullopt for every file when ffmpeg fails on any of them.
inline std::vector<std::optional<std::string>> decoded_md5s(
    const std::vector<std::filesystem::path>& files) {
  std::string command = "ffmpeg -v error -nostdin";
  for (const auto& file : files) command += " -i '" + file.string() + "'";
  for (size_t i = 0; i < files.size(); ++i) {
    command += " -map " + std::to_string(i) + ":a -f md5 '" + files[i].string() + ".md5'";
  }
  command += " >/dev/null 2>&1";
  std::vector<std::optional<std::string>> results(files.size());
  if (std::system(command.c_str()) != 0) return results;
  for (size_t i = 0; i < files.size(); ++i) {
    std::ifstream in(files[i].string() + ".md5");
    std::string line;
    if (std::getline(in, line) && line.rfind("MD5=", 0) == 0) results[i] = line;
  }
  return results;
}

// The same for several groups of files, from a few ffmpeg processes that
// each take a share of all the files (starting ffmpeg costs more than
// decoding a small file). A share that fails is decoded file by file, so
// that only the files ffmpeg cannot decode come back without an MD5.
inline std::vector<std::vector<std::optional<std::string>>> decoded_md5s_of_groups(
    const std::vector<std::vector<std::filesystem::path>>& groups) {
  std::vector<std::filesystem::path> files;
  for (const auto& group : groups) files.insert(files.end(), group.begin(), group.end());
  constexpr size_t kProcesses = 4;
  const size_t share = (files.size() + kProcesses - 1) / kProcesses;
  auto decode_share = [&files](size_t start, size_t end) {
    const std::vector<std::filesystem::path> mine(files.begin() + static_cast<ptrdiff_t>(start),
                                                  files.begin() + static_cast<ptrdiff_t>(end));
    auto results = decoded_md5s(mine);
    if (!mine.empty() && !results.front()) {
      for (size_t i = 0; i < mine.size(); ++i) results[i] = decoded_md5s({mine[i]}).front();
    }
    return results;
  };
  std::vector<std::future<std::vector<std::optional<std::string>>>> running;
  for (size_t start = 0; start < files.size(); start += share) {
    running.push_back(
        std::async(std::launch::async, decode_share, start, std::min(files.size(), start + share)));
  }
  std::vector<std::optional<std::string>> flat;
  for (auto& part : running) {
    auto results = part.get();
    flat.insert(flat.end(), results.begin(), results.end());
  }
  std::vector<std::vector<std::optional<std::string>>> by_group;
  size_t next = 0;
  for (const auto& group : groups) {
    by_group.emplace_back(flat.begin() + static_cast<ptrdiff_t>(next),
                          flat.begin() + static_cast<ptrdiff_t>(next + group.size()));
    next += group.size();
  }
  return by_group;
}

// The MD5 of no samples at all.
inline const std::string kNoAudio = "MD5=d41d8cd98f00b204e9800998ecf8427e";

}  // namespace tagsmith::engine::testing
