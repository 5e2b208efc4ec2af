#include "binding/pending_call.h"

#include <algorithm>

#include "binding/js_error.h"
#include "runtime/relax_processor.h"

namespace tagsmith::binding {
namespace {

// How long the JavaScript thread watches the queue for calls it has just
// started, and the largest gap between a drain and the next call's return
// for which it does. A wake-up of the sleeping JavaScript thread costs the
// process about as much processor time as such a watch (the worker's
// system call, the sleeper's way back through the scheduler, and the
// worker, which then also falls asleep, being woken for the next call), so
// watching costs about what it saves while it doubles the calls per second.
// Measured with bench/read/node_reader.js, readTags with one call in flight
// (files/s and CPU per file, all threads): mp3-plain 27.7 k and 49.7 us with
// a 15 us watch, 48.2 k and 37.6 us with 60 us; mp3 with covers 11.7 k and
// 115 us against 18.2 k and 107 us; 100 and 150 us gained nothing more.
constexpr auto kWatchBudget = std::chrono::microseconds(60);

// Drains through watches in a row, and the time spent watching, before the
// loop must turn: the loop's other work (timers, I/O, the finalizers of
// released Buffers) waits no longer than this.
constexpr size_t kWatchesPerTurn = 32;
constexpr auto kWatchTimePerTurn = std::chrono::microseconds(500);

// The data of the callback that watches, told apart from a wake-up's null.
char watch_marker = 0;

}  // namespace

std::shared_ptr<SettlementChannel> SettlementChannel::create(napi_env env) {
  auto channel = std::make_shared<SettlementChannel>();
  napi_value name = nullptr;
  if (napi_status status =
          napi_create_string_utf8(env, "tagsmith settlement", NAPI_AUTO_LENGTH, &name);
      status != napi_ok) {
    throw_error(env, host_error(status, "Failed to create the settlement channel's name"));
    return nullptr;
  }
  napi_threadsafe_function_call_js drains[2] = {&drain<0>, &drain<1>};
  for (size_t index = 0; index < 2; ++index) {
    // Each finalizer gets a reference of its own, so the channel outlives
    // the thread-safe functions whoever else lets go of it first.
    auto held = std::make_unique<std::shared_ptr<SettlementChannel>>(channel);
    napi_threadsafe_function function = nullptr;
    if (napi_status status =
            napi_create_threadsafe_function(env, nullptr, nullptr, name, 0, 1, held.get(), finalize,
                                            channel.get(), drains[index], &function);
        status != napi_ok) {
      throw_error(env, host_error(status, "Failed to create the settlement channel"));
      // A function made already must not hold the event loop open; it
      // closes with the environment.
      if (index == 1)
        static_cast<void>(napi_unref_threadsafe_function(env, channel->functions_[0]));
      return nullptr;
    }
    static_cast<void>(held.release());  // now the finalizer's
    channel->functions_[index] = function;
  }
  // Referenced only while calls are pending (open_call, drain).
  if (napi_status status = channel->ref_all(env, false); status != napi_ok) {
    throw_error(env, host_error(status, "Failed to unref the settlement channel"));
  }
  return channel;
}

napi_status SettlementChannel::ref_all(napi_env env, bool referenced) noexcept {
  napi_status result = napi_ok;
  for (napi_threadsafe_function function : functions_) {
    napi_status status = referenced ? napi_ref_threadsafe_function(env, function)
                                    : napi_unref_threadsafe_function(env, function);
    if (status != napi_ok) result = status;
  }
  return result;
}

Result<napi_value> SettlementChannel::open_call(napi_env env, napi_deferred* deferred) {
  if (pending_calls_ == 0) {
    if (napi_status status = ref_all(env, true); status != napi_ok) {
      static_cast<void>(ref_all(env, false));
      return unexpected(host_error(status, "Failed to ref the settlement channel"));
    }
  }
  napi_value promise = nullptr;
  if (napi_status status = napi_create_promise(env, deferred, &promise); status != napi_ok) {
    if (pending_calls_ == 0) static_cast<void>(ref_all(env, false));
    return unexpected(host_error(status, "Failed to create the promise of the call"));
  }
  ++pending_calls_;
  return promise;
}

bool SettlementChannel::wake(size_t index) noexcept {
  // The host's queue is unbounded, so this never blocks while the lock is
  // held. A refusal means the environment is closing: its finalizer then
  // frees the queue.
  return napi_call_threadsafe_function(functions_[index], nullptr, napi_tsfn_nonblocking) ==
         napi_ok;
}

void SettlementChannel::post(std::unique_ptr<FinishedCall> call) noexcept {
  const Clock::time_point now = Clock::now();
  std::lock_guard lock(mutex_);
  if (closed_) return;  // the environment is gone: `call` is freed here
  call->next_ = nullptr;
  FinishedCall* queued = call.release();
  if (tail_ == nullptr) {
    head_ = queued;
    first_posted_at_ = now;
    queued_.store(true, std::memory_order_release);
  } else {
    tail_->next_ = queued;
  }
  tail_ = queued;
  if (wake_posted_ || draining_) return;
  wake_posted_ = wake(next_function_);
}

template <size_t Index>
void SettlementChannel::drain(napi_env env, napi_value, void* context, void* data) {
  // A null environment: the host empties its queue while tearing the
  // environment down; the finalizer frees our queue.
  if (env == nullptr) return;
  auto* channel = static_cast<SettlementChannel*>(context);
  if (data == &watch_marker) {
    channel->watch(env, Index);
  } else {
    // A wake-up: the loop has turned.
    channel->watches_this_turn_ = 0;
    channel->watched_this_turn_ = Clock::duration::zero();
    channel->drain_from(env, Index);
  }
}

void SettlementChannel::drain_from(napi_env env, size_t index) {
  FinishedCall* next = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    next = head_;
    head_ = tail_ = nullptr;
    queued_.store(false, std::memory_order_relaxed);
    wake_posted_ = false;
    draining_ = true;
    // How long after the previous drain the first of these calls came back
    // decides whether the next drain watches for its successors.
    if (next != nullptr) watch_pays_ = first_posted_at_ - last_drain_end_ <= kWatchBudget;
  }
  size_t settled = 0;
  while (next != nullptr) {
    std::unique_ptr<FinishedCall> call(next);
    next = call->next_;
    settle_one(env, std::move(call));
    ++settled;
  }
  {
    std::lock_guard lock(mutex_);
    draining_ = false;
    if (closed_) return;
    // Wakes through the other function, so the host returns to its loop
    // first (see the header).
    next_function_ = 1 - index;
    if (head_ != nullptr && !wake_posted_) wake_posted_ = wake(next_function_);
    if (!wake_posted_) maybe_ask_for_watch(index);
  }
  last_drain_end_ = Clock::now();
  if (settled == 0) return;
  pending_calls_ -= std::min(settled, pending_calls_);
  if (pending_calls_ == 0) {
    if (napi_status status = ref_all(env, false); status != napi_ok) {
      throw_error(env, host_error(status, "Failed to unref the settlement channel"));
    }
  }
}

void SettlementChannel::maybe_ask_for_watch(size_t index) noexcept {
  if (!watch_pays_ || watches_this_turn_ >= kWatchesPerTurn ||
      watched_this_turn_ >= kWatchTimePerTurn) {
    return;
  }
  // Posted to the function whose callback runs now, so the host calls it
  // again right after this callback's promise reactions, in the same turn.
  static_cast<void>(
      napi_call_threadsafe_function(functions_[index], &watch_marker, napi_tsfn_nonblocking));
}

void SettlementChannel::watch(napi_env env, size_t index) {
  ++watches_this_turn_;
  // The reactions started no call: nothing to watch for.
  if (pending_calls_ == 0) return;
  {
    std::lock_guard lock(mutex_);
    if (closed_ || wake_posted_) return;  // a wake-up is on its way
    // Workers that finish meanwhile leave the wake-up to this thread.
    draining_ = true;
  }
  const Clock::time_point begin = Clock::now();
  const Clock::time_point deadline = begin + kWatchBudget;
  for (unsigned round = 0; !queued_.load(std::memory_order_acquire); ++round) {
    runtime::relax_processor();
    if (round % 32 == 31 && Clock::now() >= deadline) break;
  }
  watched_this_turn_ += Clock::now() - begin;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    if (head_ == nullptr) {
      // A miss: the next calls wake this thread, and watching waits until
      // calls come back within the budget again.
      draining_ = false;
      watch_pays_ = false;
      return;
    }
  }
  drain_from(env, index);
}

void SettlementChannel::settle_one(napi_env env, std::unique_ptr<FinishedCall> call) noexcept {
  napi_handle_scope scope = nullptr;
  const bool scoped = napi_open_handle_scope(env, &scope) == napi_ok;
  call->settle(env);
  // An exception left by one settlement must not fail the next ones: it
  // goes to the process's uncaught exception handling, as it would from a
  // callback of its own.
  bool thrown = false;
  if (napi_is_exception_pending(env, &thrown) == napi_ok && thrown) {
    napi_value exception = nullptr;
    if (napi_get_and_clear_last_exception(env, &exception) == napi_ok) {
      static_cast<void>(napi_fatal_exception(env, exception));
    }
  }
  if (scoped) static_cast<void>(napi_close_handle_scope(env, scope));
}

void SettlementChannel::close() noexcept {
  FinishedCall* next = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    closed_ = true;
    next = head_;
    head_ = tail_ = nullptr;
  }
  while (next != nullptr) {
    std::unique_ptr<FinishedCall> call(next);
    next = call->next_;
  }
}

void settle_promise(napi_env env, napi_deferred deferred, Result<napi_value> outcome) noexcept {
  if (outcome) {
    if (napi_status status = napi_resolve_deferred(env, deferred, *outcome); status == napi_ok) {
      return;
    } else {
      outcome = unexpected(host_error(status, "Resolve deferred value failed"));
    }
  }
  napi_reject_deferred(env, deferred, to_js_error(env, std::move(outcome).error()));
}

void SettlementChannel::finalize(napi_env, void* finalize_data, void*) {
  std::unique_ptr<std::shared_ptr<SettlementChannel>> held(
      static_cast<std::shared_ptr<SettlementChannel>*>(finalize_data));
  (*held)->close();
}

}  // namespace tagsmith::binding
