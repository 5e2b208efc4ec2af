// A path in the test's temporary folder, unique to the process, whose file is
// removed when the object goes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace tagsmith::engine::testing {

class TempFile {
 public:
  explicit TempFile(std::string_view name)
      : path_(::testing::TempDir() + "tagsmith-" + std::to_string(::getpid()) + "-" +
              std::string(name)) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { std::remove(path_.c_str()); }

  const std::string& path() const noexcept { return path_; }

 private:
  std::string path_;
};

}  // namespace tagsmith::engine::testing
