// What the module keeps per JavaScript environment (host instance data):
// the environment's buffer release channel and its settlement channel.
#pragma once

#include <node_api.h>

#include <memory>

#include "binding/pending_call.h"
#include "binding/release_channel.h"

namespace tagsmith::binding {

// Creates the environment's channels and attaches them to `env`.
// Failures are thrown into the environment.
void set_up_environment(napi_env env);

// The release channel of `env`, or null when set-up failed.
std::shared_ptr<ReleaseChannel> release_channel_of(napi_env env) noexcept;

// The settlement channel of `env`, or null when set-up failed.
std::shared_ptr<SettlementChannel> settlement_channel_of(napi_env env) noexcept;

}  // namespace tagsmith::binding
