// The write lock: one holder per file in the process, whichever path or
// descriptor names it; the advisory lock seen by another process; the
// registry empty once nobody writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/file_stream.h"
#include "engine/io/write_lock.h"
#include "support/temp_dir.h"

namespace tagsmith::engine {
namespace {

using namespace testing;

TEST(WriteLock, OneHolderPerFileWhateverThePath) {
  TempDir dir("lock");
  const std::vector<uint8_t> bytes{1, 2, 3};
  const std::string file = dir.write("song.mp3", bytes);
  std::filesystem::create_symlink(file, dir.file("link.mp3"));
  // A symlink resolves to the same file and a hard link is a second name for it, so a lock keyed
  // by the path text would let two holders in.
  std::filesystem::create_hard_link(file, dir.file("hard.mp3"));
  const std::string other = dir.write("other.mp3", bytes);
  const std::vector<std::string> paths{file, dir.file("link.mp3"), dir.file("hard.mp3")};

  std::atomic<int> inside{0};
  std::atomic<int> most_inside{0};
  std::atomic<int> other_entered{0};
  std::vector<std::thread> writers;
  for (int i = 0; i < 24; ++i) {
    writers.emplace_back([&, i] {
      // i = 5, 11, 17 and 23 take the other file; the remaining 20 threads share one file under
      // its three names.
      const bool on_other = i % 6 == 5;
      auto stream = FileStream::open_read(on_other ? other : paths[i % paths.size()]);
      ASSERT_TRUE(stream);
      for (int round = 0; round < 20; ++round) {
        auto lock = WriteLock::acquire(stream->native_handle());
        ASSERT_TRUE(lock);
        if (on_other) {
          ++other_entered;
          continue;
        }
        const int now = ++inside;
        int seen = most_inside.load();
        // A failed exchange reloads `seen`, so the loop ends once this count is stored or another
        // thread has stored one at least as high.
        while (now > seen && !most_inside.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::yield();
        // Must come before the lock is released at the end of the round; otherwise the next holder
        // could count this thread as still inside.
        --inside;
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  EXPECT_EQ(most_inside.load(), 1);
  EXPECT_EQ(other_entered.load(), 4 * 20);
  EXPECT_EQ(write_turns_in_use(), 0u) << "unused entries are removed";
}

TEST(WriteLock, AnotherProcessSeesTheAdvisoryLock) {
  TempDir dir("lock");
  const std::string file = dir.write("song.flac", std::vector<uint8_t>{1});
  auto stream = FileStream::open_read(file);
  ASSERT_TRUE(stream);
  const auto child_may_lock = [&] {
    const pid_t child = ::fork();
    if (child == 0) {
      // flock belongs to the open file description: the descriptor inherited through fork shares
      // the parent's lock and would not conflict, so the child opens the file anew.
      const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Exit code 0 alone means that the child got the lock; a failure to open the file also counts
    // as refused.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  {
    auto lock = WriteLock::acquire(stream->native_handle());
    ASSERT_TRUE(lock);
    if (!lock->advisory()) GTEST_SKIP() << "the temporary folder's file system refuses flock";
    EXPECT_FALSE(child_may_lock());
  }
  EXPECT_TRUE(child_may_lock()) << "released with the lock";
}

}  // namespace
}  // namespace tagsmith::engine
