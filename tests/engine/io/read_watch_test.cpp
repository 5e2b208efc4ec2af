// Telling whether a write overlapped a read: a write in place of this
// process, one of another process still running, and a change that ran
// entirely within the read, each make the read count as changed; a read that
// nothing overlapped does not.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "engine/io/file_stream.h"
#include "engine/io/read_watch.h"
#include "engine/io/write_lock.h"
#include "support/temp_dir.h"

namespace tagsmith::engine {
namespace {

using namespace testing;

struct Opened {
  FileStream reader;
  FileStream writer;
  FileIdentity identity;
};

Opened open_both(const std::string& path) {
  auto reader = FileStream::open_read(path);
  auto writer = FileStream::open_read_write(path);
  EXPECT_TRUE(reader && writer);
  auto identity = identity_of_descriptor(reader->native_handle());
  EXPECT_TRUE(identity);
  return {std::move(reader).value(), std::move(writer).value(), *identity};
}

TEST(ReadWatch, AReadNothingOverlappedIsUnchanged) {
  TempDir dir("watch");
  auto file = open_both(dir.write("song.mp3", std::vector<uint8_t>(100, 1)));
  const auto watch = ReadWatch::start(file.reader.native_handle());
  EXPECT_EQ(watch.overlap(file.reader.native_handle()), ReadWatch::Overlap::kNone);
}

// The read of a path starts its watch from the open's look at the file, and
// its stream takes the size from it: a change between the open and the read
// must still show, even where the times are too coarse to tell.
TEST(ReadWatch, StartedFromTheOpenAChangeAfterTheOpenShows) {
  TempDir dir("watch");
  auto file = open_both(dir.write("song.wav", std::vector<uint8_t>(100, 1)));
  const FileVersion& opened = file.reader.opened_version();
  EXPECT_EQ(opened.identity, file.identity);
  EXPECT_EQ(opened.size, 100u);
  const int fd = file.reader.native_handle();
  EXPECT_EQ(ReadWatch::start(fd, opened).overlap(fd), ReadWatch::Overlap::kNone);

  ASSERT_TRUE(file.writer.seek(100));
  const uint8_t more[] = {2, 2};
  ASSERT_TRUE(file.writer.write(more));
  const auto watch = ReadWatch::start(fd, opened);
  file.reader.use_size_at_open();
  auto size = file.reader.size();
  ASSERT_TRUE(size);
  EXPECT_EQ(*size, 100u) << "the size the open saw";
  EXPECT_EQ(watch.overlap(fd), ReadWatch::Overlap::kChange);
}

TEST(ReadWatch, AWriteInPlaceOfThisProcessRunningOrWithinTheRead) {
  TempDir dir("watch");
  auto file = open_both(dir.write("song.mp3", std::vector<uint8_t>(100, 1)));
  const int fd = file.reader.native_handle();
  {
    const InPlaceWriteMark mark(file.identity, file.writer.native_handle());
    EXPECT_TRUE(in_place_write_running(fd));
    EXPECT_EQ(ReadWatch::start(fd).overlap(fd), ReadWatch::Overlap::kMarkedWrite)
        << "running at the start";
  }
  EXPECT_FALSE(in_place_write_running(fd));
  const auto watch = ReadWatch::start(fd);
  { const InPlaceWriteMark mark(file.identity, file.writer.native_handle()); }
  EXPECT_EQ(watch.overlap(fd), ReadWatch::Overlap::kMarkedWrite)
      << "begun and ended within the read";
}

TEST(ReadWatch, AnotherProgramsLockOverTheWholeFileIsNoMark) {
  TempDir dir("watch");
  const std::string path = dir.write("song.ogg", std::vector<uint8_t>(100, 1));
  auto file = open_both(path);
  auto other = FileStream::open_read_write(path);
  ASSERT_TRUE(other);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (::fcntl(other->native_handle(), F_OFD_SETLK, &whole) != 0) {
    GTEST_SKIP() << "no open-file-description locks here: " << std::strerror(errno);
  }
  const int fd = file.reader.native_handle();
  EXPECT_FALSE(in_place_write_running(fd));
  EXPECT_EQ(ReadWatch::start(fd).overlap(fd), ReadWatch::Overlap::kNone);
  {
    // Made without waiting for the other lock; seen in this process only.
    const InPlaceWriteMark mark(file.identity, file.writer.native_handle());
    EXPECT_FALSE(in_place_write_running(fd));
    EXPECT_EQ(ReadWatch::start(fd).overlap(fd), ReadWatch::Overlap::kMarkedWrite);
  }
}

TEST(ReadWatch, AWriteOfAnotherProcess) {
  TempDir dir("watch");
  const std::string path = dir.write("song.flac", std::vector<uint8_t>(100, 1));
  auto file = open_both(path);
  const int fd = file.reader.native_handle();
  int go[2];
  int marked[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(marked), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // Marks a write of its own and holds it until told to go on.
    auto writer = FileStream::open_read_write(path);
    if (!writer) ::_exit(1);
    {
      const InPlaceWriteMark mark(file.identity, writer->native_handle());
      char byte = 1;
      if (::write(marked[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1) ::_exit(1);
    }
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(marked[0], &byte, 1), 1);
  EXPECT_TRUE(in_place_write_running(fd)) << "the other process's mark is seen";
  EXPECT_EQ(ReadWatch::start(fd).overlap(fd), ReadWatch::Overlap::kMarkedWrite);
  ASSERT_EQ(::write(go[1], &byte, 1), 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(in_place_write_running(fd));
  for (int end : {go[0], go[1], marked[0], marked[1]}) ::close(end);

  // A change by a writer that marks nothing (another tool), within the read:
  // seen where the file system gives every change after a look at the times
  // a time of its own.
  {
    auto probe = FileStream::open_read_write(dir.write("probe", std::vector<uint8_t>{0}));
    ASSERT_TRUE(probe);
    auto before = version_of_descriptor(probe->native_handle());
    const uint8_t one[] = {1};
    ASSERT_TRUE(probe->write(one));
    auto after = version_of_descriptor(probe->native_handle());
    ASSERT_TRUE(before && after);
    if (*before == *after) {
      GTEST_SKIP() << "the temporary folder's file system keeps times too coarse to tell a change "
                      "within a read (Linux before 6.13)";
    }
  }
  const auto watch = ReadWatch::start(fd);
  const pid_t tool = ::fork();
  if (tool == 0) {
    auto writer = FileStream::open_read_write(path);
    const uint8_t changed[] = {2};
    ::_exit(writer && writer->write(changed) ? 0 : 1);
  }
  ::waitpid(tool, &status, 0);
  EXPECT_EQ(watch.overlap(fd), ReadWatch::Overlap::kChange) << "seen by the file's times";
}

}  // namespace
}  // namespace tagsmith::engine
