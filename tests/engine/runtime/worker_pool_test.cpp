#include "runtime/worker_pool.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tagsmith::runtime {
namespace {

// A safety net so that a broken pool fails the test instead of hanging it;
// no test measures time.
constexpr auto kGenerous = std::chrono::seconds(60);

// Counts down to zero; waits until it gets there.
class CountDown {
 public:
  explicit CountDown(int count) : count_(count) {}
  void arrive() {
    std::lock_guard lock(mutex_);
    if (--count_ <= 0) reached_.notify_all();
  }
  bool wait() {
    std::unique_lock lock(mutex_);
    return reached_.wait_for(lock, kGenerous, [this] { return count_ <= 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable reached_;
  int count_;
};

TEST(WorkerPool, RunsEveryTaskExactlyOnceWhateverTheSpawningThread) {
  constexpr int kSpawners = 4;
  constexpr int kTasksEach = 500;
  std::vector<std::atomic<int>> runs(kSpawners * kTasksEach);
  CountDown done(kSpawners * kTasksEach);
  WorkerPool pool(3);
  std::vector<std::thread> spawners;
  for (int s = 0; s < kSpawners; ++s) {
    spawners.emplace_back([&, s] {
      for (int i = 0; i < kTasksEach; ++i) {
        pool.spawn([&, index = s * kTasksEach + i] {
          runs[index].fetch_add(1);
          done.arrive();
        });
      }
    });
  }
  for (auto& spawner : spawners) spawner.join();
  ASSERT_TRUE(done.wait());
  for (const auto& count : runs) EXPECT_EQ(count.load(), 1);
}

TEST(WorkerPool, RunsAsManyTasksAtOnceAsItHasWorkers) {
  // Every task waits for all the others: this completes only if the pool
  // really runs worker_count() tasks at the same time.
  WorkerPool pool(4);
  CountDown all_started(4);
  CountDown finished(4);
  for (int i = 0; i < 4; ++i) {
    pool.spawn([&] {
      all_started.arrive();
      all_started.wait();
      finished.arrive();
    });
  }
  EXPECT_TRUE(finished.wait());
}

// Idle workers watch the queue for a while, then sleep. A task queued while
// one worker is stuck in a long task and the others sleep must wake one of
// them, not wait for the busy one.
TEST(WorkerPool, WakesASleepingWorkerWhileAnotherIsBusy) {
  WorkerPool pool(3);
  CountDown busy_started(1);
  std::promise<void> release_busy;
  std::shared_future<void> busy_may_end = release_busy.get_future().share();
  pool.spawn([&busy_started, busy_may_end] {
    busy_started.arrive();
    busy_may_end.wait();
  });
  ASSERT_TRUE(busy_started.wait());
  // Long enough for the idle workers to stop watching and go to sleep.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));

  for (int round = 0; round < 3; ++round) {
    CountDown ran(1);
    pool.spawn([&ran] { ran.arrive(); });
    EXPECT_TRUE(ran.wait()) << "round " << round;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  release_busy.set_value();
}

// Close calls make an idle worker watch the queue, spaced ones make every
// worker sleep at once; each switch between the two must still run the next
// task, alone or in a burst.
TEST(WorkerPool, RunsEveryTaskWhenCallsAlternateBetweenCloseAndSpaced) {
  WorkerPool pool(2);
  const std::chrono::microseconds pauses[] = {
      std::chrono::microseconds(0),   std::chrono::microseconds(2000), std::chrono::microseconds(0),
      std::chrono::microseconds(0),   std::chrono::microseconds(500),  std::chrono::microseconds(0),
      std::chrono::microseconds(5000)};
  for (int burst : {1, 3}) {
    for (const auto pause : pauses) {
      std::this_thread::sleep_for(pause);
      CountDown ran(burst);
      for (int i = 0; i < burst; ++i) pool.spawn([&ran] { ran.arrive(); });
      EXPECT_TRUE(ran.wait()) << "burst " << burst << ", pause " << pause.count() << " us";
    }
  }
}

TEST(WorkerPool, AThrowingTaskDoesNotTakeItsWorkerDown) {
  WorkerPool pool(1);
  std::promise<void> after;
  pool.spawn([] { throw std::runtime_error("task failed"); });
  pool.spawn([] { throw 42; });
  pool.spawn([&] { after.set_value(); });
  EXPECT_EQ(after.get_future().wait_for(kGenerous), std::future_status::ready);
}

TEST(WorkerPool, ShutdownAbandonsQueuedAndLaterTasksWithoutWaiting) {
  // Reachable for the whole run, like the pool the module leaks at exit:
  // its detached worker may still be using it after this test.
  static auto* const pool = new WorkerPool(1);
  static std::promise<void> blocker_started;
  static std::promise<void> release_blocker;
  static std::promise<void> blocker_done;
  static std::atomic<bool> abandoned_ran{false};
  pool->spawn([] {
    blocker_started.set_value();
    release_blocker.get_future().wait();
    blocker_done.set_value();
  });
  ASSERT_EQ(blocker_started.get_future().wait_for(kGenerous), std::future_status::ready);
  pool->spawn([] { abandoned_ran = true; });
  pool->shutdown_now();  // returns while the blocker is still running
  pool->spawn([] { abandoned_ran = true; });
  release_blocker.set_value();
  ASSERT_EQ(blocker_done.get_future().wait_for(kGenerous), std::future_status::ready);
  EXPECT_FALSE(abandoned_ran.load());
}

TEST(AvailableProcessors, CountsTheAffinityMaskNotTheMachine) {
  cpu_set_t original;
  ASSERT_EQ(sched_getaffinity(0, sizeof(original), &original), 0);
  int first = 0;
  while (!CPU_ISSET(first, &original)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
  const size_t restricted = available_processors();
  ASSERT_EQ(sched_setaffinity(0, sizeof(original), &original), 0);
  EXPECT_EQ(restricted, 1u);
  EXPECT_EQ(available_processors(), static_cast<size_t>(CPU_COUNT(&original)));
}

TEST(WorkerPool, StartsOneWorkerPerAvailableProcessorByDefault) {
  WorkerPool pool;
  EXPECT_EQ(pool.worker_count(), available_processors());
}

}  // namespace
}  // namespace tagsmith::runtime
