/*
 * Ties both channels to the life of the host environment: set-up stores them in one heap record as
 * instance data, the lookups copy a shared pointer out of it, and the host has the record deleted
 * at teardown.
 */
#include "binding/environment.h"

#include "binding/js_error.h"

namespace tagsmith::binding {
namespace {

struct EnvironmentState {
  std::shared_ptr<ReleaseChannel> release_channel;
  std::shared_ptr<SettlementChannel> settlement_channel;
};

void delete_state(napi_env, void* data, void*) {
  delete static_cast<EnvironmentState*>(data);
}

}  // namespace

void set_up_environment(napi_env env) {
  auto state = std::make_unique<EnvironmentState>();
  state->release_channel = ReleaseChannel::create(env);
  // Null when creation failed, with the error already thrown; it is stored all the same, and
  // start_call then refuses the call.
  state->settlement_channel = SettlementChannel::create(env);
  // On failure `state` still owns the record and frees it on return.
  if (napi_status status = napi_set_instance_data(env, state.get(), delete_state, nullptr);
      status != napi_ok) {
    throw_error(env, host_error(status, "Failed to keep the environment's state"));
    return;
  }
  static_cast<void>(state.release());  // now the host's, freed with the environment
}

std::shared_ptr<ReleaseChannel> release_channel_of(napi_env env) noexcept {
  void* data = nullptr;
  if (napi_get_instance_data(env, &data) != napi_ok || data == nullptr) return nullptr;
  return static_cast<EnvironmentState*>(data)->release_channel;
}

std::shared_ptr<SettlementChannel> settlement_channel_of(napi_env env) noexcept {
  void* data = nullptr;
  if (napi_get_instance_data(env, &data) != napi_ok || data == nullptr) return nullptr;
  // A copy, so the caller's channel outlives delete_state.
  return static_cast<EnvironmentState*>(data)->settlement_channel;
}

}  // namespace tagsmith::binding
