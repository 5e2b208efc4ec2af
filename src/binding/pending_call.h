// The road back to one JavaScript environment for every call made in it:
// a queue of finished calls and two thread-safe functions per environment,
// instead of a thread-safe function per call.
//
// A worker pushes its finished call onto the queue and wakes the
// JavaScript thread only when no wake-up is already on its way, no drain is
// running and the JavaScript thread is not watching the queue, so calls
// that finish close together cost one wake-up; that wake-up settles every
// call queued by then, in the order they finished, each exactly once. Calls
// that finish during a drain wait for the next turn of the event loop: the
// wake-up goes through the other of the channel's two thread-safe
// functions, because the host runs a function posted to during its own
// callback again at once, and a stream of settlements would then keep the
// loop from its other work (among it the finalizers that give back the
// memory of released Buffers).
//
// Watching: when the calls of the last drain came back within tens of
// microseconds of the drain before it (short operations, one or a few in
// flight), a drain asks the host to call the channel once more right after
// the promise reactions it caused, which have usually started the next
// calls. That second callback watches the queue for a bounded while and
// settles what arrives, in the same turn of the loop. Without it the
// JavaScript thread goes to sleep just before the worker posts, and the
// wake-up (system calls on both sides and a trip through the scheduler)
// costs more than the round trip itself. The watch stops as soon as one misses, the
// loop turns after a bounded number of watches and time spent watching, and
// a process whose calls take longer never watches (see pending_call.cpp).
//
// The channel is referenced (keeps the event loop alive) exactly while calls
// of the environment are pending, counted on the JavaScript thread, so an
// idle module never holds the process open. When the environment is torn
// down first (a terminated worker thread, process exit) the host finalizes
// the thread-safe functions: the channel closes at the first, frees the calls still
// queued, and from then on a worker that finishes frees its own call; the
// promises of a torn-down environment stay pending.
#pragma once

#include <node_api.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>

#include "binding/error.h"

namespace tagsmith::binding {

// One finished call waiting for the JavaScript thread. The queue links the
// calls themselves, so queueing allocates nothing.
class FinishedCall {
 public:
  FinishedCall() = default;
  FinishedCall(const FinishedCall&) = delete;
  FinishedCall& operator=(const FinishedCall&) = delete;
  virtual ~FinishedCall() = default;

  // On the JavaScript thread, inside a handle scope of its own: settles the
  // call's promise.
  virtual void settle(napi_env env) noexcept = 0;

 private:
  friend class SettlementChannel;
  FinishedCall* next_ = nullptr;
};

class SettlementChannel {
 public:
  // Creates the channel of `env`; a failure is thrown into the environment
  // and gives null (calls then throw).
  static std::shared_ptr<SettlementChannel> create(napi_env env);

  // On the JavaScript thread, when a call starts: creates its promise and
  // counts the call as pending. On failure nothing is counted.
  Result<napi_value> open_call(napi_env env, napi_deferred* deferred);

  // From any thread: queues a finished call. Once the channel is closed the
  // call is freed here instead.
  void post(std::unique_ptr<FinishedCall> call) noexcept;

 private:
  using Clock = std::chrono::steady_clock;

  template <size_t Index>
  static void drain(napi_env env, napi_value, void* context, void* data);
  void drain_from(napi_env env, size_t index);
  // The callback a drain asks for (see the header comment).
  void watch(napi_env env, size_t index);
  // After a drain: asks for a watch when watching has been paying.
  void maybe_ask_for_watch(size_t index) noexcept;
  static void finalize(napi_env env, void* finalize_data, void* hint);
  void close() noexcept;
  void settle_one(napi_env env, std::unique_ptr<FinishedCall> call) noexcept;
  bool wake(size_t index) noexcept;  // with mutex_ held
  napi_status ref_all(napi_env env, bool referenced) noexcept;

  // Guards the queue, the wake-up flag and the closed state.
  std::mutex mutex_;
  FinishedCall* head_ = nullptr;
  FinishedCall* tail_ = nullptr;
  // A wake-up has been posted and its drain has not yet taken the queue.
  bool wake_posted_ = false;
  // The JavaScript thread is settling calls or watching the queue; it
  // looks at the queue again when it ends.
  bool draining_ = false;
  // When the first call of the queue was posted.
  Clock::time_point first_posted_at_;
  // Set with the queue, for the watching JavaScript thread to read without
  // the lock.
  std::atomic<bool> queued_{false};
  bool closed_ = false;
  // The function the next wake-up goes through.
  size_t next_function_ = 0;
  napi_threadsafe_function functions_[2] = {nullptr, nullptr};

  // JavaScript thread only.
  size_t pending_calls_ = 0;
  // Whether the calls came back close enough to the previous drain for a
  // watch to catch them, when the last drain ended, and how many drains
  // this turn of the loop has had through watches, and how long it has
  // watched.
  bool watch_pays_ = false;
  Clock::time_point last_drain_end_;
  size_t watches_this_turn_ = 0;
  Clock::duration watched_this_turn_{};
};

// The end of a settlement: resolves the promise with `outcome`, or rejects
// it with its error.
void settle_promise(napi_env env, napi_deferred deferred, Result<napi_value> outcome) noexcept;

}  // namespace tagsmith::binding
