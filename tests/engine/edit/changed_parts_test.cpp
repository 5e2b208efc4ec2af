// Which parts of a splice a save keeps: the blocks whose bytes differ from
// the source's, those close together joined, none for the same bytes, the
// whole splice when it changes the length.
#include <gtest/gtest.h>

#include <string>

#include "engine/edit/same_bytes.h"
#include "engine/io/memory_stream.h"
#include "support/failing_stream.h"

namespace tagsmith::engine {
namespace {

TEST(ChangedParts, AreTheBlocksThatDifferJoinedAcrossShortGaps) {
  constexpr uint64_t kOffset = 1000;   // the splice's place in the source
  constexpr size_t kLength = 200'010;  // its last block is 10 bytes long
  std::vector<uint8_t> source(kOffset + kLength + 500);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7 + 3);
  struct Case {
    std::string name;
    std::vector<uint64_t> changed;  // the splice's bytes that differ, from its start
    std::vector<ByteRange> parts;
  };
  const uint64_t far = 3 * kJoinedGap;
  const std::vector<Case> cases{
      {"the same bytes", {}, {}},
      {"the first byte", {0}, {{0, kCompareBlock}}},
      {"a byte inside a block", {130}, {{128, kCompareBlock}}},
      {"the last byte: a block cut at the end",
       {kLength - 1},
       {{kLength - kLength % 64, kLength % 64}}},
      {"two blocks close together", {10, 10 + kJoinedGap - 64}, {{0, kJoinedGap}}},
      {"two blocks far apart", {10, far}, {{0, kCompareBlock}, {far, kCompareBlock}}},
      // Bytes on both sides of a 4 KiB piece's end, and of a 64 KiB chunk's.
      {"the last byte of a piece and the first of the next", {4095, 4096}, {{4032, 128}}},
      {"the last byte of a chunk and the first of the next", {65535, 65536}, {{65472, 128}}},
      {"a byte in every other piece of a chunk",
       {100, 8292, 16484},
       {{64, kCompareBlock}, {8256, kCompareBlock}, {16448, kCompareBlock}}},
      {"every byte", {}, {{0, kLength}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Splice splice{
        {kOffset, kLength},
        std::vector<uint8_t>(source.begin() + kOffset, source.begin() + kOffset + kLength)};
    if (c.name == "every byte") {
      for (uint8_t& byte : splice.bytes) byte ^= 0x5a;
    }
    for (uint64_t at : c.changed) splice.bytes[at] ^= 0xff;
    MemoryStream stream(source);
    auto parts = changed_parts(stream, splice);
    ASSERT_TRUE(parts) << parts.error().text();
    EXPECT_EQ(*parts, c.parts);
  }
}

TEST(ChangedParts, OfASpliceThatChangesTheLengthIsAllOfItsBytes) {
  const std::vector<uint8_t> source(100, 1);
  MemoryStream stream(source);
  for (const Splice& splice : {Splice{{10, 20}, std::vector<uint8_t>(30, 1)}, Splice{{10, 20}, {}},
                               Splice{{10, 0}, {1, 2, 3}}}) {
    auto parts = changed_parts(stream, splice);
    ASSERT_TRUE(parts) << parts.error().text();
    EXPECT_EQ(*parts, (std::vector<ByteRange>{{0, splice.bytes.size()}}));
  }
}

TEST(ChangedParts, FailWithTheSourcesReadError) {
  const std::vector<uint8_t> source(100, 1);
  MemoryStream inner(source);
  testing::FailingStream failing(inner);
  failing.fail_call_of(testing::FailingStream::Call::Read, 1);
  auto parts = changed_parts(failing, Splice{{10, 20}, std::vector<uint8_t>(20, 2)});
  EXPECT_FALSE(parts);
}

}  // namespace
}  // namespace tagsmith::engine
