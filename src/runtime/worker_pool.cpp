#include "runtime/worker_pool.h"

#include <sched.h>

#include <chrono>

#include "runtime/relax_processor.h"

namespace tagsmith::runtime {
namespace {

using Clock = std::chrono::steady_clock;

// An idle worker watches the queue for at most this long before it sleeps,
// and only while calls follow each other closely: when the last task was
// queued no later than this after a worker went idle. Then the next one
// probably arrives within the spin and needs no wake-up. The bound is about
// what a wake-up costs the process in processor time (the futex calls on both
// sides, the sleeper's way back onto a processor: 20-25 us per call in
// bench/idle_cpu.js), so a spin that catches nothing costs no more than the
// wake-up it tried to save. One call at a time from JavaScript leaves gaps of
// about 10 us, which the spin covers: three times the calls per second of
// sleeping at once, and less processor time per call. Calls with more work on
// the JavaScript thread (records with pictures) leave longer gaps; spinning
// through those bought two fifths more calls per second for a quarter more
// processor time per call, so the workers sleep at once instead. An idle
// process spins for at most this long after its last call.
constexpr auto kSpinBudget = std::chrono::microseconds(30);

// Watching workers beyond the first catch little: a burst of tasks wakes
// sleepers anyway. Each of them burns a processor, which on a loaded machine
// is taken from the JavaScript thread that must settle the results.
constexpr size_t kMaxWatchingWorkers = 1;

// How often a worker that saw a task tries the lock before it waits for it.
constexpr int kLockRounds = 4096;

}  // namespace

size_t available_processors() noexcept {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<size_t>(count);
  }
#endif
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? hardware : 1;
}

WorkerPool::WorkerPool(size_t workers) {
  if (workers == 0) workers = 1;
  workers_.reserve(workers);
  try {
    for (size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
  } catch (...) {
    // Joinable threads must not be destroyed: stop the ones already started.
    stop_and_join();
    throw;
  }
}

WorkerPool::~WorkerPool() {
  stop_and_join();
  // Queued tasks are destroyed unrun; unlink them one by one so that a long
  // queue does not recurse through the chain of next_ pointers.
  while (head_) head_ = std::move(head_->next_);
}

void WorkerPool::stop_and_join() noexcept {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (detached_) return;
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
}

void WorkerPool::spawn(std::unique_ptr<Task> task) noexcept {
  if (!task) return;
  task->queued_at_ = Clock::now();
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    // After a shutdown the task joins the abandoned queue: never run, and
    // destroyed only if the pool itself is.
    Task* added = task.get();
    if (tail_) {
      tail_->next_ = std::move(task);
    } else {
      head_ = std::move(task);
    }
    tail_ = added;
    // A worker still watching the queue takes the task; a sleeping one is
    // woken only when the queue outgrows those (busy workers do not count),
    // and only when no other is being woken: the woken worker wakes the next
    // one itself if more tasks wait, so that a burst of calls costs the
    // spawning thread one wake-up at most.
    const size_t queued = queued_.fetch_add(1, std::memory_order_seq_cst) + 1;
    wake = !stopping_ && sleeping_ > 0 && waking_ == 0 &&
           queued > searching_.load(std::memory_order_seq_cst);
    if (wake) ++waking_;
  }
  if (wake) wake_.notify_one();
}

void WorkerPool::shutdown_now() noexcept {
  {
    std::lock_guard lock(mutex_);
    // The queue stays as it is: its tasks are never run, and never destroyed
    // while the pool lives on (at process exit it is never freed).
    stopping_ = true;
    detached_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.detach();
  }
}

bool WorkerPool::spin_for_work() const noexcept {
  const auto deadline = Clock::now() + kSpinBudget;
  for (unsigned round = 0;; ++round) {
    if (queued_.load(std::memory_order_seq_cst) > 0 || stopping_.load(std::memory_order_relaxed)) {
      return true;
    }
    relax_processor();
    if (round % 64 == 63 && Clock::now() >= deadline) return false;
  }
}

void WorkerPool::work() {
  for (;;) {
    last_idle_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
    // Claims a watcher's place if one is free; a worker without one goes
    // straight to the queue and sleeps if it is empty.
    size_t watching = searching_.load(std::memory_order_seq_cst);
    bool watches = false;
    const bool tasks_close = tasks_close_.load(std::memory_order_relaxed);
    while (tasks_close && watching < kMaxWatchingWorkers && !watches) {
      watches = searching_.compare_exchange_weak(watching, watching + 1, std::memory_order_seq_cst);
    }
    const bool seen = watches && spin_for_work();
    std::unique_ptr<Task> task;
    bool wake_next = false;
    {
      std::unique_lock lock(mutex_, std::defer_lock);
      // The spawner that queued the task seen still holds the lock for a
      // moment; waiting for it in the kernel would make its unlock a system
      // call on the spawning (JavaScript) thread.
      for (int round = 0; seen && round < kLockRounds && !lock.try_lock(); ++round) {
        relax_processor();
      }
      if (!lock.owns_lock()) lock.lock();
      if (watches) searching_.fetch_sub(1, std::memory_order_seq_cst);
      while (!stopping_ && head_ == nullptr) {
        ++sleeping_;
        wake_.wait(lock);
        --sleeping_;
        // Woken or not, and whether or not another worker took the task
        // meanwhile: the wake-up under way has arrived.
        if (waking_ > 0) --waking_;
      }
      if (stopping_) return;
      task = std::move(head_);
      // A task queued before the last worker went idle counts as no gap.
      const Clock::time_point idle_since{
          Clock::duration{last_idle_.load(std::memory_order_relaxed)}};
      tasks_close_.store(task->queued_at_ - idle_since <= kSpinBudget, std::memory_order_relaxed);
      head_ = std::move(task->next_);
      if (!head_) tail_ = nullptr;
      const size_t left = queued_.fetch_sub(1, std::memory_order_relaxed) - 1;
      wake_next =
          sleeping_ > waking_ && waking_ == 0 && left > searching_.load(std::memory_order_seq_cst);
      if (wake_next) ++waking_;
    }
    if (wake_next) wake_.notify_one();
    // A task that throws must not take the worker down; tasks that need to
    // report such an end catch it themselves (see guarded_run.h).
    try {
      task->run();
    } catch (...) {
    }
  }
}

}  // namespace tagsmith::runtime
