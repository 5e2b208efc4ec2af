// The call entry of an exported function, generated from its native
// operation `Result<R> operation(Args...)`:
//
//   on the JavaScript thread: read and convert the arguments in order (the
//   first failure throws; arguments already converted are dropped here),
//   create the promise (counted pending on the environment's settlement
//   channel), queue the operation task, return the promise;
//   on a worker: run the operation to its end, where an abnormal end (any
//   C++ exception) becomes a GenericFailure error, and post the outcome to
//   the channel;
//   back on the JavaScript thread, in the channel's next drain: convert the
//   result and settle the promise, exactly once.
#pragma once

#include <node_api.h>

#include <array>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "binding/deferred_releases.h"
#include "binding/environment.h"
#include "binding/error.h"
#include "binding/js_conversion.h"
#include "binding/js_error.h"
#include "binding/pending_call.h"
#include "binding/worker_pool_slot.h"
#include "runtime/guarded_run.h"
#include "runtime/settling_task.h"
#include "runtime/worker_pool.h"

namespace tagsmith::binding {

template <class Operation>
struct OperationTraits;

template <class R, class... Args>
struct OperationTraits<Result<R> (*)(Args...)> {
  using Value = R;
  using Arguments = std::tuple<std::decay_t<Args>...>;
  static constexpr size_t kArity = sizeof...(Args);
};

// The one message a call sends back through its environment's settlement
// channel: the outcome, the promise to settle, and the caller Buffers that
// the operation has let go of (released on the JavaScript thread).
template <class R>
class Settlement final : public FinishedCall {
 public:
  std::optional<Result<R>> outcome;
  napi_deferred deferred = nullptr;
  DeferredReleases releases;

  void settle(napi_env env) noexcept override {
    releases.release_all(env);
    settle_promise(env, deferred, convert(env, std::move(*outcome)));
  }

 private:
  static Result<napi_value> convert(napi_env env, Result<R> outcome) noexcept {
    if (!outcome) return unexpected(std::move(outcome).error());
    try {
      return to_js_value(env, std::move(outcome).value());
    } catch (const runtime::InternalFault& fault) {
      return unexpected(operation_error(fault.what()));
    } catch (...) {
      return unexpected(operation_error(runtime::kPanicText));
    }
  }
};

// The sink of an operation task: puts the outcome into the settlement
// message allocated with the call and posts it through the environment's
// settlement channel, which settles it on the JavaScript thread.
template <class R>
class CallSettler {
 public:
  using Message = Settlement<R>;

  CallSettler() : message_(std::make_unique<Message>()) {}

  void attach(std::shared_ptr<SettlementChannel> channel, napi_deferred deferred) noexcept {
    message_->deferred = deferred;
    channel_ = std::move(channel);
  }

  // Where the operation's Buffer releases are collected while it runs.
  DeferredReleases& releases() noexcept { return message_->releases; }

  // On the worker. An abnormal end of the body becomes a GenericFailure
  // error with the end's fixed text.
  void operator()(runtime::GuardedOutcome<Result<R>> outcome) {
    if (outcome.index() == 0) {
      message_->outcome.emplace(std::get<0>(std::move(outcome)));
    } else {
      message_->outcome.emplace(unexpected(operation_error(std::get<1>(outcome))));
    }
    channel_->post(std::move(message_));
  }

 private:
  std::unique_ptr<Message> message_;
  std::shared_ptr<SettlementChannel> channel_;
};

// Converts argv[I] for every I in order; the first failure stops.
template <class Arguments, size_t... I>
Result<Arguments> convert_arguments(napi_env env, const napi_value* argv,
                                    std::index_sequence<I...>) {
  std::tuple<std::optional<std::tuple_element_t<I, Arguments>>...> converted;
  std::optional<Error> failure;
  auto convert_one = [&](auto& slot, napi_value value) {
    if (failure) return;
    using Value = typename std::decay_t<decltype(slot)>::value_type;
    auto result = from_js_value<Value>(env, value);
    if (result) {
      slot.emplace(std::move(result).value());
    } else {
      failure.emplace(std::move(result).error());
    }
  };
  (convert_one(std::get<I>(converted), argv[I]), ...);
  if (failure) return unexpected(std::move(*failure));
  return Arguments(std::move(*std::get<I>(converted))...);
}

template <auto Operation>
napi_value start_call(napi_env env, napi_callback_info info) {
  using Traits = OperationTraits<decltype(Operation)>;
  using Settler = CallSettler<typename Traits::Value>;

  size_t argc = Traits::kArity;
  std::array<napi_value, Traits::kArity> argv{};
  if (napi_status status = napi_get_cb_info(env, info, &argc, argv.data(), nullptr, nullptr);
      status != napi_ok) {
    throw_error(env, host_error(status, "Failed to initialize napi function call."));
    return nullptr;
  }
  std::shared_ptr<SettlementChannel> channel = settlement_channel_of(env);
  if (!channel) {
    throw_error(env, operation_error("the module's environment is not set up"));
    return nullptr;
  }
  auto arguments = convert_arguments<typename Traits::Arguments>(
      env, argv.data(), std::make_index_sequence<Traits::kArity>());
  if (!arguments) {
    throw_error(env, std::move(arguments).error());
    return nullptr;
  }
  // Everything that allocates happens before the promise exists, so that a
  // call either throws or returns a promise that will be settled.
  Settler settler;
  // The operation takes its arguments by value and drops them before it
  // returns, so every Buffer it borrowed is released inside this scope.
  auto body = [arguments = std::move(arguments).value(), releases = &settler.releases(),
               env]() mutable {
    DeferredReleases::Scope collecting(*releases, env);
    return std::apply(Operation, std::move(arguments));
  };
  auto task = std::make_unique<runtime::SettlingTask<decltype(body), Settler>>(std::move(body),
                                                                               std::move(settler));
  napi_deferred deferred = nullptr;
  auto promise = channel->open_call(env, &deferred);
  if (!promise) {
    throw_error(env, std::move(promise).error());
    return nullptr;
  }
  task->sink().attach(std::move(channel), deferred);
  spawn_on_worker_pool(std::move(task));
  return *promise;
}

// The napi_callback of the exported function behind `Operation`.
template <auto Operation>
napi_value call_entry(napi_env env, napi_callback_info info) {
  try {
    return start_call<Operation>(env, info);
  } catch (const runtime::InternalFault& fault) {
    throw_error(env, operation_error(fault.what()));
  } catch (...) {
    throw_error(env, operation_error(runtime::kPanicText));
  }
  return nullptr;
}

}  // namespace tagsmith::binding
