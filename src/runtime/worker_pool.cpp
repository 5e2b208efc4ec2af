#include "runtime/worker_pool.h"

#include <sched.h>

namespace tagsmith::runtime {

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
  for (size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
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

void WorkerPool::spawn(std::unique_ptr<Task> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) {
      // Shut down: the task is abandoned like the queued ones.
      static_cast<void>(task.release());
      return;
    }
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void WorkerPool::shutdown_now() noexcept {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    detached_ = true;
    for (auto& task : queue_) static_cast<void>(task.release());
    queue_.clear();
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.detach();
  }
}

void WorkerPool::work() {
  for (;;) {
    std::unique_ptr<Task> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // A task that throws must not take the worker down; tasks that need to
    // report such an end catch it themselves.
    try {
      task->run();
    } catch (...) {
    }
  }
}

}  // namespace tagsmith::runtime
