/*
 * Carries one call from its promise to its settlement. open() creates the promise and the
 * thread-safe function, post() sends the message through the gate, and settle_promise() gives the
 * function back and ends the promise. The gate's mutex orders post() against finalize().
 */
#include "binding/pending_call.h"

#include "binding/js_error.h"

namespace tagsmith::binding {

bool SettlementGate::post(void* message) noexcept {
  // Held across both the check and the host call, so finalize() cannot complete between them.
  std::lock_guard lock(mutex_);
  if (closed_ || function_ == nullptr) return false;
  // The queue is unbounded, so the call never blocks while the lock is held.
  return napi_call_threadsafe_function(function_, message, napi_tsfn_blocking) == napi_ok;
}

void SettlementGate::finalize(napi_env, void* finalize_data, void*) {
  // Takes back the heap-allocated shared_ptr that open() gave to the host. It is declared before
  // the lock and so destroyed after it, which keeps the gate's mutex alive until it is unlocked.
  std::unique_ptr<std::shared_ptr<SettlementGate>> held(
      static_cast<std::shared_ptr<SettlementGate>*>(finalize_data));
  SettlementGate& gate = **held;
  std::lock_guard lock(gate.mutex_);
  gate.closed_ = true;
  gate.function_ = nullptr;
}

Result<PendingCall> PendingCall::open(napi_env env, napi_threadsafe_function_call_js settle) {
  PendingCall call;
  call.gate = std::make_shared<SettlementGate>();
  // The finalizer's own share of the gate; an early return below frees it.
  auto held = std::make_unique<std::shared_ptr<SettlementGate>>(call.gate);

  napi_deferred deferred = nullptr;
  if (napi_status status = napi_create_promise(env, &deferred, &call.promise); status != napi_ok) {
    return unexpected(host_error(status, "Failed to create the promise of the call"));
  }
  napi_value name = nullptr;
  if (napi_status status =
          napi_create_string_utf8(env, "napi_resolve_deferred", NAPI_AUTO_LENGTH, &name);
      status != napi_ok) {
    return unexpected(host_error(status, "Failed to create the async resource name of the call"));
  }
  napi_threadsafe_function function = nullptr;
  // The 0 leaves the queue unbounded, as post() needs, and the 1 is the thread count that
  // settle_promise() releases. The deferred is the context, so the promise has to be created
  // first.
  if (napi_status status =
          napi_create_threadsafe_function(env, nullptr, nullptr, name, 0, 1, held.get(),
                                          SettlementGate::finalize, deferred, settle, &function);
      status != napi_ok) {
    return unexpected(host_error(status, "Failed to create the thread-safe function of the call"));
  }
  static_cast<void>(held.release());  // now the finalizer's
  call.gate->function_ = function;
  return call;
}

void settle_promise(napi_env env, napi_deferred deferred, napi_threadsafe_function function,
                    Result<napi_value> outcome) noexcept {
  // A failed release replaces even a successful outcome, so the promise is then rejected.
  if (napi_status status = napi_release_threadsafe_function(function, napi_tsfn_release);
      status != napi_ok) {
    outcome =
        unexpected(host_error(status, "Failed to release the thread-safe function of the call"));
  }
  if (outcome) {
    if (napi_status status = napi_resolve_deferred(env, deferred, *outcome); status == napi_ok) {
      return;
    } else {
      outcome = unexpected(host_error(status, "Resolve deferred value failed"));
    }
  }
  napi_reject_deferred(env, deferred, to_js_error(env, std::move(outcome).error()));
}

}  // namespace tagsmith::binding
