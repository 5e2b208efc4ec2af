// The Buffer references that one call's operation releases on its worker,
// carried back to the JavaScript thread in the call's settlement message
// and released there, instead of each being posted through the release
// channel: the JavaScript thread then wakes once per call, not twice.
#pragma once

#include <node_api.h>

#include <vector>

namespace tagsmith::binding {

class DeferredReleases {
 public:
  DeferredReleases() = default;
  DeferredReleases(const DeferredReleases&) = delete;
  DeferredReleases& operator=(const DeferredReleases&) = delete;
  // References never handed back go with their environment (the settlement
  // was refused because the environment is being torn down): nothing to do.
  ~DeferredReleases() = default;

  // While a Scope lives, the releases that this thread makes for references
  // of `env` are collected into `releases`.
  class Scope {
   public:
    Scope(DeferredReleases& releases, napi_env env) noexcept;
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope();

   private:
    DeferredReleases* previous_;
    napi_env previous_env_;
  };

  // Collects the reference when a Scope for its environment is active on
  // this thread; false otherwise (the caller then releases it itself).
  static bool collect(napi_env env, napi_ref reference) noexcept;

  // On the JavaScript thread of `env`: releases every collected reference.
  void release_all(napi_env env) noexcept;

 private:
  std::vector<napi_ref> references_;
};

}  // namespace tagsmith::binding
