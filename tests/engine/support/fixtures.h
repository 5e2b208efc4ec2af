// Access to the committed fixture files from engine tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tagsmith::engine::testing {

inline std::string fixture_path(const std::string& relative) {
  return std::string(TAGSMITH_FIXTURES_DIR) + "/" + relative;
}

// The bytes of tests/fixtures/<relative>; fails the test if it is missing.
inline std::vector<uint8_t> fixture_bytes(const std::string& relative) {
  std::ifstream in(fixture_path(relative), std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing fixture " << relative;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace tagsmith::engine::testing
