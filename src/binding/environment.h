// What the module keeps per JavaScript environment (host instance data):
// today the environment's buffer release channel.
#pragma once

#include <node_api.h>

#include <memory>

#include "binding/release_channel.h"

namespace tagsmith::binding {

// Creates the environment's release channel and attaches it to `env`.
// Failures are thrown into the environment.
void set_up_environment(napi_env env);

// The release channel of `env`, or null when set-up failed.
std::shared_ptr<ReleaseChannel> release_channel_of(napi_env env) noexcept;

}  // namespace tagsmith::binding
