// Placeholder module entry until the binding layer lands.
#include <node_api.h>

extern "C" NAPI_MODULE_EXPORT napi_value napi_register_module_v1(napi_env, napi_value exports) {
  return exports;
}
