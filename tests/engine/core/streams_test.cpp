#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine/io/file_stream.h"
#include "engine/io/memory_stream.h"
#include "engine/io/stream_read.h"

namespace tagsmith::engine {
namespace {

std::vector<uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

TEST(MemoryStream, SeekPastEndReadsNothingAndSeekBeforeStartFails) {
  MemoryStream stream(bytes_of("abcdef"));
  ASSERT_TRUE(stream.seek(100));
  std::array<uint8_t, 4> buffer{};
  auto n = stream.read(buffer);
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 0u);

  ASSERT_TRUE(stream.seek(2));
  auto before_start = stream.seek_relative(-3);
  ASSERT_FALSE(before_start);
  EXPECT_EQ(before_start.error().text(), kNegativeSeek);
  EXPECT_EQ(stream.position(), 2u);
  ASSERT_TRUE(stream.seek_relative(-2));
  EXPECT_EQ(stream.position(), 0u);
}

TEST(MemoryStream, WriteExtendsAndTruncateShortens) {
  MemoryStream stream(bytes_of("abc"));
  ASSERT_TRUE(stream.seek(5));
  ASSERT_TRUE(stream.write(bytes_of("xy")));
  EXPECT_EQ(stream.bytes(), (std::vector<uint8_t>{'a', 'b', 'c', 0, 0, 'x', 'y'}));
  ASSERT_TRUE(stream.truncate(2));
  EXPECT_EQ(stream.bytes(), bytes_of("ab"));
}

TEST(StreamRead, ExactReadPastTheEndFailsWithTheIoText) {
  MemoryStream stream(bytes_of("abc"));
  std::array<uint8_t, 4> buffer{};
  auto read = read_exact(stream, buffer);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().text(), "failed to fill whole buffer");
}

TEST(StreamRead, VectorLargerThanTheRestIsRefusedBeforeAllocating) {
  MemoryStream stream(bytes_of("abc"));
  auto huge = read_vector(stream, uint64_t{1} << 60);
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().kind(), ErrorKind::SizeMismatch);
  auto all = read_vector(stream, 3);
  ASSERT_TRUE(all);
  EXPECT_EQ(*all, bytes_of("abc"));
}

TEST(FileStream, OpenErrorsCarryTheSystemTextAndNumber) {
  auto missing = FileStream::open_read("/nonexistent/tagsmith-missing-file");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "No such file or directory (os error 2)");

  auto nul = FileStream::open_read(std::string_view("/tmp\0/x", 7));
  ASSERT_FALSE(nul);
  EXPECT_EQ(nul.error().text(), "file name contained an unexpected NUL byte");
}

TEST(FileStream, DirectoryOpensButCannotBeRead) {
  auto dir = FileStream::open_read("/tmp");
  ASSERT_TRUE(dir);
  std::array<uint8_t, 4> buffer{};
  auto n = dir->read(buffer);
  ASSERT_FALSE(n);
  EXPECT_EQ(n.error().text(), "Is a directory (os error 21)");
  auto whole = read_whole_file("/tmp");
  ASSERT_FALSE(whole);
  EXPECT_EQ(whole.error().text(), "Is a directory (os error 21)");
}

TEST(FileStream, WholeFileRoundTrip) {
  const std::string path = ::testing::TempDir() + "tagsmith-whole-file.bin";
  std::vector<uint8_t> content(100000);
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 7);
  ASSERT_TRUE(write_whole_file(path, content));
  auto back = read_whole_file(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, content);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace tagsmith::engine
