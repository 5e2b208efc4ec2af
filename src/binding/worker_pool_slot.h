// The process-wide slot of the worker pool: filled at registration, used by
// every call, emptied at teardown. The slot and the pool are never freed, so
// a task still running while the process exits touches no destroyed object.
#pragma once

#include <memory>

#include "runtime/worker_pool.h"

namespace tagsmith::binding {

// Creates the pool if the slot is empty. A pool that cannot be created is a
// fatal error: nothing could ever run.
void ensure_worker_pool() noexcept;

// Queues a task on the pool. An empty slot cannot occur between registration
// and teardown and is a fatal error.
void spawn_on_worker_pool(std::unique_ptr<runtime::Task> task) noexcept;

// Takes the pool out of the slot and shuts it down without waiting; running
// and queued tasks are abandoned. The pool object is deliberately leaked.
void shut_down_worker_pool() noexcept;

}  // namespace tagsmith::binding
