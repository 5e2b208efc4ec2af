// The library's only exported symbol: the host calls it once per JavaScript
// environment (the main thread and every worker thread that loads us).
#include <node_api.h>

#include <atomic>
#include <thread>

#include "binding/environment.h"
#include "binding/js_error.h"
#include "binding/js_thread.h"
#include "binding/registration.h"
#include "binding/worker_pool_slot.h"

namespace tagsmith::binding {
namespace {

// Trivially destructible, so they stay usable during static destruction.
std::atomic<unsigned> registration_count{0};
std::atomic<bool> first_registration_done{false};

void register_environment(napi_env env, napi_value exports) {
  if (registration_count.fetch_add(1) != 0) {
    // Another environment registers or has registered; let it finish first.
    while (!first_registration_done.load(std::memory_order_acquire)) std::this_thread::yield();
  }
  set_exports(env, exports);
  set_up_environment(env);
  mark_javascript_thread();
  ensure_worker_pool();
  first_registration_done.store(true, std::memory_order_release);
}

// Runs once, at process exit (the library is never unloaded earlier: it is
// linked so that the dynamic loader keeps it).
struct Teardown {
  Teardown() = default;
  Teardown(const Teardown&) = delete;
  Teardown& operator=(const Teardown&) = delete;
  ~Teardown() {
    if (registration_count.fetch_sub(1) != 1) return;
    shut_down_worker_pool();
  }
};

const Teardown teardown;

}  // namespace
}  // namespace tagsmith::binding

extern "C" NAPI_MODULE_EXPORT napi_value napi_register_module_v1(napi_env env, napi_value exports) {
  try {
    tagsmith::binding::register_environment(env, exports);
  } catch (...) {
    // Only an allocation failure can get here; without its exports or its
    // release channel the module cannot work.
    napi_fatal_error("napi_register_module_v1", NAPI_AUTO_LENGTH, "Failed to register the module",
                     NAPI_AUTO_LENGTH);
  }
  return exports;
}
