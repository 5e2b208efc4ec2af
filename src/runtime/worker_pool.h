// A fixed pool of worker threads running tasks in the order they arrive.
//
// Tasks are move-only and run to their end on one worker. shutdown_now()
// stops the workers without waiting: running tasks finish on their own,
// queued ones are abandoned (never run, and destroyed only with the pool),
// and the threads are detached. It is meant for process exit, where the pool object itself is
// deliberately left alive so that a task still running never touches freed
// memory.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace tagsmith::runtime {

class Task {
 public:
  virtual ~Task() = default;
  virtual void run() = 0;

 private:
  friend class WorkerPool;
  // The queue is a list threaded through the tasks, so that queueing a task
  // never allocates and therefore cannot fail.
  std::unique_ptr<Task> next_;
  // When spawn() queued the task: the worker that takes it learns how long
  // the queue stood empty, whatever its own wake-up took.
  std::chrono::steady_clock::time_point queued_at_;
};

// The processors this process may run on (its CPU affinity), at least 1.
size_t available_processors() noexcept;

class WorkerPool {
 public:
  // Throws std::system_error when a thread cannot be started (after stopping
  // the ones that were).
  explicit WorkerPool(size_t workers = available_processors());
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  // Joins the workers after their current tasks; queued tasks are destroyed
  // unrun. Not used at process exit, and never after shutdown_now(), whose
  // detached workers may still be using the pool.
  ~WorkerPool();

  // Queues a task; never fails. After shutdown_now() the task is abandoned
  // like the queued ones.
  void spawn(std::unique_ptr<Task> task) noexcept;

  template <class F, std::enable_if_t<std::is_invocable_v<F&>, int> = 0>
  void spawn(F&& function) {
    spawn(make_task(std::forward<F>(function)));
  }

  // Wraps a callable into a task, for callers that want the allocation to
  // happen before they commit to spawning.
  template <class F>
  static std::unique_ptr<Task> make_task(F&& function) {
    return std::make_unique<FunctionTask<std::decay_t<F>>>(std::forward<F>(function));
  }

  void shutdown_now() noexcept;

  size_t worker_count() const noexcept { return workers_.size(); }

 private:
  template <class F>
  class FunctionTask final : public Task {
   public:
    explicit FunctionTask(F function) : function_(std::move(function)) {}
    void run() override { function_(); }

   private:
    F function_;
  };

  void work();
  // Watches the queue for a short while before a worker goes to sleep: a
  // task that arrives meanwhile needs no wake-up, which costs more than the
  // task itself for the short operations this pool runs. Only done while
  // tasks follow each other closely (see worker_pool.cpp).
  bool spin_for_work() const noexcept;
  void stop_and_join() noexcept;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::unique_ptr<Task> head_;
  Task* tail_ = nullptr;
  // Tasks in the queue, readable without the lock (by spinning workers).
  std::atomic<size_t> queued_{0};
  // Workers between two tasks that are still watching the queue; they leave
  // that state under the lock, so spawn() can count on them.
  std::atomic<size_t> searching_{0};
  size_t sleeping_ = 0;  // workers waiting on wake_
  size_t waking_ = 0;    // of those, woken but not yet running
  // When a worker last went idle, and whether the task taken after that
  // came within a spin of it: the gap between a call and the next one, which
  // decides whether watching the queue pays.
  std::atomic<std::chrono::steady_clock::rep> last_idle_{0};
  std::atomic<bool> tasks_close_{true};
  std::atomic<bool> stopping_{false};
  bool detached_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace tagsmith::runtime
