// The registration list: the exports that every environment receives, in
// the order they are set on its exports object. It is filled while the
// library loads and never changes afterwards.
#pragma once

#include <node_api.h>

#include <functional>
#include <string>
#include <string_view>

#include "binding/error.h"

namespace tagsmith::binding {

using ExportCreator = std::function<Result<napi_value>(napi_env env)>;

void append_export(std::string name, ExportCreator creator);

// A function export: napi_create_function under the export's name with the
// given call entry. A failure names the native operation:
// "Failed to register function `<native_name>`".
void append_function_export(std::string name, std::string native_name, napi_callback entry);

// Creates every export in list order and sets it on `exports`. A failing
// export is thrown into the environment and the next one is still tried.
void set_exports(napi_env env, napi_value exports);

}  // namespace tagsmith::binding
