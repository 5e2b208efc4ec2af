// Every checksum kernel this processor runs against an independent bit-by-bit
// reference and against the table kernel: over all short lengths, every
// start alignment, chained updates and the pages of real files.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "engine/ogg/ogg_crc.h"
#include "engine/ogg/ogg_crc_kernels.h"
#include "engine/ogg/ogg_crc_table.h"
#include "support/fixtures.h"

namespace tagsmith::engine {

// Names the kernel in test names and failure messages.
void PrintTo(OggCrcKernel kernel, std::ostream* out) {
  *out << ogg_crc_kernel_name(kernel);
}

namespace {

using Bytes = std::vector<uint8_t>;

// The definition itself: one message bit at a time, most significant first.
uint32_t bitwise_crc(uint32_t crc, std::span<const uint8_t> bytes) {
  for (const uint8_t byte : bytes) {
    for (int bit = 7; bit >= 0; --bit) {
      const bool top = ((crc >> 31) ^ (byte >> bit)) & 1;
      crc <<= 1;
      if (top) crc ^= 0x04C11DB7;
    }
  }
  return crc;
}

Bytes random_bytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out(size);
  for (uint8_t& byte : out) byte = static_cast<uint8_t>(random());
  return out;
}

// The pages of an Ogg file, each cut out whole.
std::vector<std::span<const uint8_t>> pages_of(std::span<const uint8_t> file) {
  std::vector<std::span<const uint8_t>> pages;
  size_t at = 0;
  while (at + 27 <= file.size()) {
    const size_t segments = file[at + 26];
    if (at + 27 + segments > file.size()) break;
    size_t size = 27 + segments;
    for (size_t i = 0; i < segments; ++i) size += file[at + 27 + i];
    if (at + size > file.size()) break;
    pages.push_back(file.subspan(at, size));
    at += size;
  }
  return pages;
}

class OggCrcKernelTest : public ::testing::TestWithParam<OggCrcKernel> {
 protected:
  uint32_t crc(uint32_t start, std::span<const uint8_t> bytes) const {
    return ogg_crc_update_with(GetParam(), start, bytes);
  }
};

TEST_P(OggCrcKernelTest, MatchesTheCheckValueAndTheBitwiseDefinition) {
  const std::string check = "123456789";
  const std::span<const uint8_t> digits(reinterpret_cast<const uint8_t*>(check.data()),
                                        check.size());
  EXPECT_EQ(crc(0, digits), 0x89A1897Fu);
  EXPECT_EQ(crc(0, {}), 0u);
  EXPECT_EQ(crc(0x12345678, {}), 0x12345678u);

  // Patterns whose mistakes differ: a bit or byte order error shows on a
  // single set bit, a lost carry on runs of ones.
  const Bytes random = random_bytes(1000, 1);
  struct Pattern {
    const char* name;
    Bytes bytes;
  };
  std::vector<Pattern> patterns{
      {"zeros", Bytes(1000, 0x00)},
      {"ones", Bytes(1000, 0xFF)},
      {"alternating", Bytes(1000, 0xAA)},
      {"random", random},
  };
  for (const size_t bit : {0, 7, 8, 127, 128, 511, 512, 513, 1023, 4095, 7999}) {
    Bytes single(1000, 0);
    single[bit / 8] = static_cast<uint8_t>(0x80 >> (bit % 8));
    patterns.push_back({"single bit", single});
  }
  for (const Pattern& pattern : patterns) {
    for (const uint32_t start : {0u, 0xFFFFFFFFu, 0x80000001u, 0x9E3779B9u}) {
      EXPECT_EQ(crc(start, pattern.bytes), bitwise_crc(start, pattern.bytes))
          << pattern.name << " from " << start;
    }
  }
}

TEST_P(OggCrcKernelTest, EqualsTheTableAtEveryLengthAndAlignment) {
  const Bytes data = random_bytes(4096 + 64, 2);
  const std::span<const uint8_t> all(data);
  // Every length up to 4096, each from a changing start address and with a
  // running checksum that changes too.
  for (size_t size = 0; size <= 4096; ++size) {
    const auto bytes = all.subspan(size % 64, size);
    const uint32_t start = static_cast<uint32_t>(size * 0x9E3779B9u);
    ASSERT_EQ(crc(start, bytes), ogg_crc_update_table(start, bytes)) << size;
  }
  // Every alignment with the lengths around the block and step boundaries.
  for (size_t offset = 0; offset < 64; ++offset) {
    for (const size_t size : {15, 16, 17, 63, 64, 65, 79, 80, 127, 128, 129, 143, 191, 192, 255,
                              256, 257, 1000, 4031}) {
      const auto bytes = all.subspan(offset, size);
      ASSERT_EQ(crc(0, bytes), ogg_crc_update_table(0, bytes)) << offset << " " << size;
    }
  }
}

TEST_P(OggCrcKernelTest, EqualsTheTableOnLargeInputsAndChainedUpdates) {
  const Bytes data = random_bytes((1 << 20) + 128, 3);
  const std::span<const uint8_t> all(data);
  for (const size_t offset : {0, 1, 13, 64}) {
    for (const size_t size : {1 << 16, (1 << 20) + 37}) {
      const auto bytes = all.subspan(offset, size);
      EXPECT_EQ(crc(0xDEADBEEF, bytes), ogg_crc_update_table(0xDEADBEEF, bytes))
          << offset << " " << size;
    }
  }
  // Continuing a checksum piece by piece gives the checksum of the whole.
  const auto whole = all.first(20000);
  const uint32_t expected = ogg_crc_update_table(0, whole);
  for (const size_t piece : {1, 3, 16, 63, 64, 100, 4096, 9999}) {
    uint32_t running = 0;
    for (size_t at = 0; at < whole.size(); at += piece) {
      running = crc(running, whole.subspan(at, std::min(piece, whole.size() - at)));
    }
    EXPECT_EQ(running, expected) << piece;
  }
}

TEST_P(OggCrcKernelTest, VerifiesThePagesOfRealFiles) {
  for (const char* file : {"ogg/tags.ogg", "ogg/comment-across-pages.ogg",
                           "ogg/metadata-block-picture.ogg", "ogg/chained-streams.ogg"}) {
    const Bytes bytes = testing::fixture_bytes(file);
    const auto pages = pages_of(bytes);
    ASSERT_FALSE(pages.empty()) << file;
    for (const auto page : pages) {
      Bytes zeroed(page.begin(), page.end());
      const uint32_t stored =
          zeroed[22] | (zeroed[23] << 8) | (zeroed[24] << 16) | (uint32_t{zeroed[25]} << 24);
      std::fill(zeroed.begin() + 22, zeroed.begin() + 26, 0);
      EXPECT_EQ(crc(0, zeroed), stored) << file << " page of " << page.size() << " bytes";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Available, OggCrcKernelTest,
                         ::testing::ValuesIn(available_ogg_crc_kernels().begin(),
                                             available_ogg_crc_kernels().end()),
                         [](const ::testing::TestParamInfo<OggCrcKernel>& param) {
                           return std::string(ogg_crc_kernel_name(param.param));
                         });

TEST(OggCrc, TheChosenKernelAgreesWithTheTableOnEitherSideOfTheCutOver) {
  const Bytes data = random_bytes(300, 4);
  for (size_t size = 0; size <= data.size(); ++size) {
    const auto bytes = std::span<const uint8_t>(data).first(size);
    ASSERT_EQ(ogg_crc_update(0x5A5A5A5A, bytes), ogg_crc_update_table(0x5A5A5A5A, bytes)) << size;
  }
}

}  // namespace
}  // namespace tagsmith::engine
