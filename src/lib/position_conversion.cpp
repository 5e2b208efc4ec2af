#include "lib/record_conversions.h"

namespace tagsmith::binding {
namespace {

constexpr std::string_view kRecord = "ApiPosition";

}  // namespace

// The value must be an object: a number or a string given as a track would
// otherwise read as a position with both parts absent and change nothing.
// Each part is a whole number from 0 to 4294967295 (uint32_from_js).
Result<ApiPosition> JsConversion<ApiPosition>::from_js(napi_env env, napi_value value) {
  if (auto object = expect_record_object(env, value, kRecord); !object) {
    return unexpected(std::move(object).error());
  }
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
