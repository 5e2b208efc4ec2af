/*
 * Keeps one worker pool behind a reader-writer lock: spawning threads share the lock, while
 * filling and emptying the slot take it exclusively, so a task never meets a half-removed pool.
 */
#include "binding/worker_pool_slot.h"

#include <node_api.h>

#include <shared_mutex>

namespace tagsmith::binding {
namespace {

struct PoolSlot {
  std::shared_mutex lock;
  std::unique_ptr<runtime::WorkerPool> pool;
};

// Allocated once and never destroyed (see the header).
PoolSlot& slot() {
  static auto* const instance = new PoolSlot;
  return *instance;
}

}  // namespace

void ensure_worker_pool() noexcept {
  PoolSlot& pool_slot = slot();
  std::unique_lock lock(pool_slot.lock);
  // Each further registration in the process finds the pool here and keeps it.
  if (pool_slot.pool) return;
  try {
    pool_slot.pool = std::make_unique<runtime::WorkerPool>();
  } catch (...) {
    // Ends the process, so the function never returns with an empty slot.
    napi_fatal_error("napi_register_module_v1", NAPI_AUTO_LENGTH,
                     "Failed to create the worker pool", NAPI_AUTO_LENGTH);
  }
}

void spawn_on_worker_pool(std::unique_ptr<runtime::Task> task) noexcept {
  PoolSlot& pool_slot = slot();
  std::shared_lock lock(pool_slot.lock);
  if (!pool_slot.pool) {
    napi_fatal_error("spawn_on_worker_pool", NAPI_AUTO_LENGTH, "the worker pool is gone",
                     NAPI_AUTO_LENGTH);
  }
  pool_slot.pool->spawn(std::move(task));
}

void shut_down_worker_pool() noexcept {
  PoolSlot& pool_slot = slot();
  std::unique_ptr<runtime::WorkerPool> pool;
  {
    std::unique_lock lock(pool_slot.lock);
    // Moving the pool out empties the slot, so a second shutdown returns early and the lock is not
    // held during shutdown_now.
    pool = std::move(pool_slot.pool);
  }
  if (!pool) return;
  pool->shutdown_now();
  // Detached workers may still be inside a task; they keep using the pool.
  static_cast<void>(pool.release());
}

}  // namespace tagsmith::binding
