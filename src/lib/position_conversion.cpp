#include "lib/record_conversions.h"

namespace tagsmith::binding {
namespace {

constexpr std::string_view kRecord = "ApiPosition";

}  // namespace

// No check that the value is an object: the properties are read as the host
// reads them, so a number or a string gives a position with both parts
// absent.
Result<ApiPosition> JsConversion<ApiPosition>::from_js(napi_env env, napi_value value) {
  auto no = optional_field_from_js<uint32_t>(env, value, kRecord, "no");
  if (!no) return unexpected(std::move(no).error());
  auto of = optional_field_from_js<uint32_t>(env, value, kRecord, "of");
  if (!of) return unexpected(std::move(of).error());
  return ApiPosition{*no, *of};
}

Result<napi_value> JsConversion<ApiPosition>::to_js(napi_env env, ApiPosition position) {
  return ObjectBuilder(env)
      .optional_field("no", position.no)
      .optional_field("of", position.of)
      .finish();
}

}  // namespace tagsmith::binding
