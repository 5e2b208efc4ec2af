// The per-call road back to the JavaScript thread: the promise, and the
// call's own thread-safe function through which one worker posts the one
// settlement message.
//
// The host finalizes the thread-safe function after the settlement, or when
// the environment is torn down first (a terminated worker thread, process
// exit). The gate is shared with that finalizer: once closed, a post is
// refused and the poster frees its message, so nothing ever reaches freed
// host memory; the promise of a torn-down environment stays pending.
#pragma once

#include <node_api.h>

#include <memory>
#include <mutex>

#include "binding/error.h"

namespace tagsmith::binding {

class SettlementGate {
 public:
  // Hands `message` to the call's settlement callback. False when the
  // environment is gone: the caller keeps (and frees) the message.
  bool post(void* message) noexcept;

  napi_threadsafe_function function() const noexcept { return function_; }

 private:
  friend struct PendingCall;
  static void finalize(napi_env env, void* finalize_data, void* hint);

  std::mutex mutex_;
  bool closed_ = false;
  napi_threadsafe_function function_ = nullptr;
};

struct PendingCall {
  napi_value promise = nullptr;
  std::shared_ptr<SettlementGate> gate;

  // Creates the promise and the call's thread-safe function, whose context
  // is the deferred and whose call-into-JavaScript callback is `settle`. The
  // function stays referenced, so a pending call keeps the event loop alive.
  static Result<PendingCall> open(napi_env env, napi_threadsafe_function_call_js settle);
};

// The end of a settlement callback: releases the call's thread-safe function
// and resolves the promise with `outcome`, or rejects it with its error.
void settle_promise(napi_env env, napi_deferred deferred, napi_threadsafe_function function,
                    Result<napi_value> outcome) noexcept;

}  // namespace tagsmith::binding
