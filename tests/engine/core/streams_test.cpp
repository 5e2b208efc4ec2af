/*
 * Exercises byte streams over memory, files and borrowed bytes, along with the helpers that read
 * from them. Positions past the end, short reads, growth and truncation are checked at their
 * edges, and failures by their exact system text. The file stream is also driven through a long
 * random sequence of calls next to a memory stream, which acts as the model of correct behaviour.
 * The file tests need a POSIX system, as they rely on /tmp, stat() and its error numbers.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "engine/io/file_stream.h"
#include "engine/io/memory_stream.h"
#include "engine/io/stream_read.h"
#include "support/temp_file.h"

namespace tagsmith::engine {
namespace {

std::vector<uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

TEST(MemoryStream, SeekPastEndReadsNothingAndSeekBeforeStartFails) {
  MemoryStream stream(bytes_of("abcdef"));
  // Moving past the end is allowed; the read there succeeds with zero bytes instead of failing.
  ASSERT_TRUE(stream.seek(100));
  std::array<uint8_t, 4> buffer{};
  auto n = stream.read(buffer);
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 0u);

  ASSERT_TRUE(stream.seek(2));
  // 2 - 3 would be -1, so the seek is refused and the position stays at 2; the next seek, 2 - 2 =
  // 0, is the lowest one allowed.
  auto before_start = stream.seek_relative(-3);
  ASSERT_FALSE(before_start);
  EXPECT_EQ(before_start.error().text(), kNegativeSeek);
  EXPECT_EQ(stream.position(), 2u);
  ASSERT_TRUE(stream.seek_relative(-2));
  EXPECT_EQ(stream.position(), 0u);
}

TEST(MemoryStream, WriteExtendsAndTruncateShortens) {
  MemoryStream stream(bytes_of("abc"));
  // The write at 5 leaves bytes 3 and 4 uncovered, and they are filled with zeros.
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
  // The length is held against the three bytes that remain, so a false size read from a file
  // cannot trigger a huge allocation.
  auto huge = read_vector(stream, uint64_t{1} << 60);
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().kind(), ErrorKind::SizeMismatch);
  // Getting all three bytes shows that the refused read did not move the position.
  auto all = read_vector(stream, 3);
  ASSERT_TRUE(all);
  EXPECT_EQ(*all, bytes_of("abc"));
}

TEST(FileStream, OpenErrorsCarryTheSystemTextAndNumber) {
  auto missing = FileStream::open_read("/nonexistent/tagsmith-missing-file");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "No such file or directory (os error 2)");

  // The explicit length of 7 keeps the zero byte and what follows it; as a plain C string the path
  // would end at /tmp, which opens.
  auto nul = FileStream::open_read(std::string_view("/tmp\0/x", 7));
  ASSERT_FALSE(nul);
  EXPECT_EQ(nul.error().text(), "file name contained an unexpected NUL byte");
}

TEST(FileStream, DirectoryOpensButCannotBeRead) {
  // POSIX lets a directory be opened for reading, so the error only appears at the first read.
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

std::vector<uint8_t> random_bytes(std::mt19937_64& rng, size_t n) {
  std::vector<uint8_t> bytes(n);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(rng());
  return bytes;
}

// A read-write file stream serves small reads from its read-ahead window and
// answers size() from what it knows: after any mix of its own writes,
// truncations and reservations both must match a stream in memory that went
// through the same calls.
TEST(FileStream, ReadWriteStreamReadsBackWhatItWroteAndKnowsItsSize) {
  const testing::TempFile file("read-write-model.bin");
  // The fixed seed makes a failing step reproducible with the same standard library.
  std::mt19937_64 rng(5);
  const auto uniform = [&rng](uint64_t low, uint64_t high) {
    return std::uniform_int_distribution<uint64_t>(low, high)(rng);
  };
  std::vector<uint8_t> initial = random_bytes(rng, 40000);
  ASSERT_TRUE(write_whole_file(file.path(), initial));
  auto opened = FileStream::open_read_write(file.path());
  ASSERT_TRUE(opened);
  FileStream& stream = *opened;
  // The model takes over the initial bytes, so this has to come after they are written to the
  // file.
  MemoryStream model(std::move(initial));

  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const uint64_t size = model.bytes().size();
    // Rolls 0 to 4 read, 5 and 6 write, 7 truncates, 8 reserves, and 9 does nothing but the size
    // check below.
    const uint64_t roll = uniform(0, 9);
    if (roll <= 4) {
      // Offsets reach up to 100 bytes past the end, so empty reads and writes that leave a gap
      // both occur.
      const uint64_t at = uniform(0, size + 100);
      // Roll 4 makes a long read, the others stay small enough for many of them to fall within one
      // window.
      const size_t length = roll == 4 ? uniform(16000, 40000) : uniform(1, 64);
      std::vector<uint8_t> got(length), expected(length);
      ASSERT_TRUE(stream.seek(at));
      ASSERT_TRUE(model.seek(at));
      auto n = read_up_to(stream, got);
      auto m = read_up_to(model, expected);
      ASSERT_TRUE(n && m);
      ASSERT_EQ(*n, *m);
      // Both buffers start zeroed, so they can be compared whole even after a short read.
      ASSERT_EQ(got, expected);
    } else if (roll <= 6) {
      const uint64_t at = uniform(0, size + 100);
      const std::vector<uint8_t> bytes = random_bytes(rng, uniform(1, 200));
      ASSERT_TRUE(stream.seek(at));
      ASSERT_TRUE(model.seek(at));
      ASSERT_TRUE(stream.write(bytes));
      ASSERT_TRUE(model.write(bytes));
    } else if (roll == 7) {
      // The length may exceed the size, so truncation is also tested as a way to grow.
      const uint64_t length = uniform(0, size + 100);
      ASSERT_TRUE(stream.truncate(length));
      ASSERT_TRUE(model.truncate(length));
    } else if (roll == 8) {
      const uint64_t length = uniform(0, size + 5000);
      ASSERT_TRUE(stream.reserve(length));
      ASSERT_TRUE(model.reserve(length));
    }
    auto known = stream.size();
    ASSERT_TRUE(known);
    ASSERT_EQ(*known, model.bytes().size());
  }
  // The stream is still open here, so its writes must already have reached the file and not wait
  // for it to close.
  auto stored = read_whole_file(file.path());
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, model.bytes());
}

TEST(ByteStream, ReserveGrowsWithZerosOrIsRefusedByStreamsThatCannotWrite) {
  const testing::TempFile file("reserve.bin");
  const std::vector<uint8_t> content = bytes_of("abcdef");
  struct Case {
    std::string name;
    std::function<std::unique_ptr<ByteStream>()> open;
    bool writable;
  };
  const auto open_file = [&](bool writable) -> std::unique_ptr<ByteStream> {
    // The file is written afresh for each case, which undoes the growth left by the one before.
    EXPECT_TRUE(write_whole_file(file.path(), content));
    auto opened =
        writable ? FileStream::open_read_write(file.path()) : FileStream::open_read(file.path());
    EXPECT_TRUE(opened);
    return std::make_unique<FileStream>(std::move(opened).value());
  };
  const std::vector<Case> cases{
      {"read-write file", [&] { return open_file(true); }, true},
      {"memory", [&] { return std::make_unique<MemoryStream>(content); }, true},
      {"read-only file", [&] { return open_file(false); }, false},
      {"borrowed bytes", [&] { return std::make_unique<SpanStream>(content); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto stream = c.open();
    ASSERT_TRUE(stream->reserve(3));  // shorter than the data: nothing to do
    // Six bytes grow to ten, so a writable stream must end in four zeros and a read-only one must
    // stay as it was.
    auto grown = stream->reserve(10);
    std::vector<uint8_t> expected = content;
    if (c.writable) {
      ASSERT_TRUE(grown);
      expected.resize(10, 0);
    } else {
      ASSERT_FALSE(grown);
      EXPECT_EQ(grown.error().text(), "Bad file descriptor (os error 9)");
    }
    auto size = stream->size();
    ASSERT_TRUE(size);
    EXPECT_EQ(*size, expected.size());
    // One byte of room beyond the expected length lets a stream that is too long show up as a
    // mismatch.
    std::vector<uint8_t> back(expected.size() + 1);
    ASSERT_TRUE(stream->seek(0));
    auto n = read_up_to(*stream, back);
    ASSERT_TRUE(n);
    back.resize(*n);
    EXPECT_EQ(back, expected);
  }
}

// Unlike extending through ftruncate, which leaves a hole, a reservation
// allocates the blocks: writing into them cannot run out of space.
TEST(FileStream, ReserveAllocatesTheSpaceRatherThanLeavingAHole) {
  const testing::TempFile reserved("reserved.bin");
  const testing::TempFile extended("extended.bin");
  static constexpr uint64_t kLength = 4 << 20;
  const auto blocks_after = [](const std::string& path, bool reserve) -> uint64_t {
    // Starting from an empty file means the blocks counted afterwards come from the one call under
    // test.
    EXPECT_TRUE(write_whole_file(path, {}));
    auto stream = FileStream::open_read_write(path);
    EXPECT_TRUE(stream);
    EXPECT_TRUE(reserve ? stream->reserve(kLength) : stream->truncate(kLength));
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(static_cast<uint64_t>(info.st_size), kLength);
    // st_blocks counts units of 512 bytes on Linux, whatever the block size of the file system; 4
    // MiB makes 8192 of them.
    return static_cast<uint64_t>(info.st_blocks) * 512;
  };
  // The allocation may be rounded up, so only a lower bound holds; the extended file has the same
  // size but fewer blocks.
  EXPECT_GE(blocks_after(reserved.path(), true), kLength);
  EXPECT_LT(blocks_after(extended.path(), false), kLength);
}

TEST(FileStream, AWriteThatFindsNoSpaceFailsWithTheSystemText) {
  // On Linux this device fails each write with ENOSPC, which tests a full disk without filling
  // one. Systems that lack it skip the test.
  auto full = FileStream::open_read_write("/dev/full");
  if (!full) GTEST_SKIP() << "no /dev/full: " << full.error().text();
  auto written = full->write(bytes_of("abc"));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().text(), "No space left on device (os error 28)");
}

}  // namespace
}  // namespace tagsmith::engine
