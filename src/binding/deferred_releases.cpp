/*
 * Gathers Buffer references in a per-thread list and releases them later in one pass. A Scope
 * points two thread-local variables at a list and its environment, collect() appends to that list,
 * and release_all() unrefs and deletes what was gathered.
 */
#include "binding/deferred_releases.h"

#include "binding/error.h"
#include "binding/js_error.h"

namespace tagsmith::binding {
namespace {

thread_local DeferredReleases* active_releases = nullptr;
thread_local napi_env active_env = nullptr;

}  // namespace

DeferredReleases::Scope::Scope(DeferredReleases& releases, napi_env env) noexcept
    : previous_(active_releases), previous_env_(active_env) {
  active_releases = &releases;
  active_env = env;
}

DeferredReleases::Scope::~Scope() {
  // Putting the saved pair back, rather than clearing it, lets Scopes nest on one thread.
  active_releases = previous_;
  active_env = previous_env_;
}

bool DeferredReleases::collect(napi_env env, napi_ref reference) noexcept {
  // A reference of another environment is refused, because release_all() uses one env for the
  // whole list.
  if (active_releases == nullptr || active_env != env) return false;
  try {
    active_releases->references_.push_back(reference);
    return true;
  } catch (...) {
    return false;  // out of memory: the caller posts it instead
  }
}

void DeferredReleases::release_all(napi_env env) noexcept {
  for (napi_ref reference : references_) {
    if (napi_status status = napi_reference_unref(env, reference, nullptr); status != napi_ok) {
      throw_error(env, host_error(status, "Failed to unref Buffer reference in drop"));
    }
    if (napi_status status = napi_delete_reference(env, reference); status != napi_ok) {
      throw_error(env, host_error(status, "Failed to delete Buffer reference in drop"));
    }
  }
  references_.clear();
}

}  // namespace tagsmith::binding
