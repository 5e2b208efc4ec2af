/*
 * Keeps a process-wide list of exports and builds their values separately for each environment.
 * The append functions store a name with a creator, and set_exports() runs the creators in list
 * order against the given env. An entry appended after that call does not reach that environment's
 * exports.
 */
#include "binding/registration.h"

#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "binding/js_error.h"

namespace tagsmith::binding {
namespace {

struct ExportEntry {
  std::string name;  // also NUL-terminated, for napi_set_named_property
  ExportCreator creator;
};

struct RegistrationList {
  std::shared_mutex lock;
  std::vector<ExportEntry> entries;
};

// Never destroyed: a late registration during process exit must not meet a
// destroyed list.
RegistrationList& registration_list() {
  static auto* const list = new RegistrationList;
  return *list;
}

}  // namespace

void append_export(std::string name, ExportCreator creator) {
  RegistrationList& list = registration_list();
  std::unique_lock lock(list.lock);
  list.entries.push_back(ExportEntry{std::move(name), std::move(creator)});
}

// The export and the function object both carry `name`; `native_name` appears only in the failure
// text.
void append_function_export(std::string name, std::string native_name, napi_callback entry) {
  std::string failure = "Failed to register function `" + native_name + "`";
  // Copied before `name` is moved into append_export(), because the creator needs its own string
  // each time it runs.
  std::string js_name = name;
  append_export(std::move(name),
                [js_name = std::move(js_name), failure = std::move(failure),
                 entry](napi_env env) -> Result<napi_value> {
                  napi_value function = nullptr;
                  if (napi_status status = napi_create_function(env, js_name.data(), js_name.size(),
                                                                entry, nullptr, &function);
                      status != napi_ok) {
                    return unexpected(host_error(status, failure));
                  }
                  return function;
                });
}

void set_exports(napi_env env, napi_value exports) {
  RegistrationList& list = registration_list();
  // Held while the creators run, so a creator must not call append_export(): the mutex is not
  // recursive and the thread would block on itself.
  std::unique_lock lock(list.lock);
  for (const ExportEntry& entry : list.entries) {
    auto value = entry.creator(env);
    if (!value) {
      // One failed export does not stop the loop. The first exception stays pending, since
      // throw_error() keeps an earlier one over a later error.
      throw_error(env, std::move(value).error());
      continue;
    }
    if (napi_status status = napi_set_named_property(env, exports, entry.name.c_str(), *value);
        status != napi_ok) {
      throw_error(env, host_error(status, "Failed to register export `" + entry.name + "`"));
    }
  }
}

}  // namespace tagsmith::binding
