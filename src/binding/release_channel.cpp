#include "binding/release_channel.h"

#include "binding/deferred_releases.h"

#include <mutex>
#include <optional>

#include "binding/js_error.h"
#include "binding/js_thread.h"

namespace tagsmith::binding {
namespace {

napi_value do_nothing(napi_env, napi_callback_info) {
  return nullptr;
}

void unref_and_delete(napi_env env, napi_ref reference, const char* unref_failure,
                      const char* delete_failure) noexcept {
  if (napi_status status = napi_reference_unref(env, reference, nullptr); status != napi_ok) {
    throw_error(env, host_error(status, unref_failure));
  }
  if (napi_status status = napi_delete_reference(env, reference); status != napi_ok) {
    throw_error(env, host_error(status, delete_failure));
  }
}

}  // namespace

std::shared_ptr<ReleaseChannel> ReleaseChannel::create(napi_env env) {
  auto channel = std::make_shared<ReleaseChannel>();
  // Cleanup hooks run before the host frees the environment's memory.
  auto for_cleanup = std::make_unique<std::shared_ptr<ReleaseChannel>>(channel);
  if (napi_status status = napi_add_env_cleanup_hook(env, close_at_cleanup, for_cleanup.get());
      status != napi_ok) {
    throw_error(env, host_error(status, "Failed to add the Buffer release channel's cleanup hook"));
  } else {
    static_cast<void>(for_cleanup.release());  // now the hook's
  }
  napi_value function = nullptr;
  if (napi_status status =
          napi_create_function(env, "custom_gc", 9, do_nothing, nullptr, &function);
      status != napi_ok) {
    throw_error(env,
                host_error(status, "Create Custom GC Function in napi_register_module_v1 failed"));
  }
  napi_value name = nullptr;
  if (napi_status status = napi_create_string_utf8(env, "CustomGC", 8, &name); status != napi_ok) {
    throw_error(env, host_error(status, "Create async resource string in napi_register_module_v1"));
  }
  // The finalizer gets a reference of its own, so the channel outlives the
  // thread-safe function whoever else lets go of it first.
  auto held = std::make_unique<std::shared_ptr<ReleaseChannel>>(channel);
  napi_threadsafe_function handle = nullptr;
  napi_status status =
      napi_create_threadsafe_function(env, function, nullptr, name, 0, 1, held.get(), finalize,
                                      nullptr, release_on_javascript_thread, &handle);
  if (status != napi_ok) {
    throw_error(env, host_error(status,
                                "Failed to create the Buffer release channel in "
                                "napi_register_module_v1"));
    return channel;
  }
  static_cast<void>(held.release());  // now the finalizer's
  channel->function_ = handle;
  // The channel must never keep the event loop alive.
  if (status = napi_unref_threadsafe_function(env, handle); status != napi_ok) {
    throw_error(env, host_error(status,
                                "Failed to unref the Buffer release channel in "
                                "napi_register_module_v1"));
  }
  return channel;
}

void ReleaseChannel::close() noexcept {
  std::unique_lock lock(lock_);
  closed_ = true;
  function_ = nullptr;
}

void ReleaseChannel::finalize(napi_env, void* finalize_data, void*) {
  std::unique_ptr<std::shared_ptr<ReleaseChannel>> held(
      static_cast<std::shared_ptr<ReleaseChannel>*>(finalize_data));
  (*held)->close();
}

void ReleaseChannel::close_at_cleanup(void* data) {
  std::unique_ptr<std::shared_ptr<ReleaseChannel>> held(
      static_cast<std::shared_ptr<ReleaseChannel>*>(data));
  (*held)->close();
}

std::optional<std::vector<uint8_t>> ReleaseChannel::copy_borrowed(std::span<const uint8_t> bytes) {
  return read_borrowed(bytes, [](std::span<const uint8_t> view) {
    return std::vector<uint8_t>(view.begin(), view.end());
  });
}

void ReleaseChannel::release_on_javascript_thread(napi_env env, napi_value, void*, void* data) {
  // A null environment: the environment is being torn down and the queue
  // drained; its references go with it.
  if (env == nullptr || data == nullptr || !is_javascript_thread()) return;
  unref_and_delete(env, static_cast<napi_ref>(data),
                   "Failed to unref Buffer reference in Custom GC",
                   "Failed to delete Buffer reference in Custom GC");
}

void ReleaseChannel::post(napi_ref reference) noexcept {
  std::shared_lock lock(lock_);
  if (closed_ || function_ == nullptr) return;
  // The queue is unbounded, so this call never blocks while the lock is
  // held. A refusal means the environment is closing: the host then frees
  // the reference with the environment, so there is nothing left to do.
  static_cast<void>(napi_call_threadsafe_function(function_, reference, napi_tsfn_blocking));
}

bool ReleaseChannel::closed() noexcept {
  std::shared_lock lock(lock_);
  return closed_;
}

void release_buffer_reference(ReleaseChannel* channel, napi_env env, napi_ref reference) noexcept {
  if (reference == nullptr) return;
  if (channel != nullptr && channel->closed()) return;
  if (!is_javascript_thread()) {
    // Inside an operation the reference goes back with the call's settlement.
    if (DeferredReleases::collect(env, reference)) return;
    if (channel != nullptr) channel->post(reference);
    return;
  }
  unref_and_delete(env, reference, "Failed to unref Buffer reference in drop",
                   "Failed to delete Buffer reference in drop");
}

}  // namespace tagsmith::binding
