/*
 * Converts image types to and from their text names, and builds the enum object that JavaScript
 * sees from the same names. Because to_js and the object both use image_type_name, a value read
 * from the object equals the text that a converted image carries.
 */
#include <string>

#include "lib/record_conversions.h"

namespace tagsmith::binding {

Result<ApiAudioImageType> JsConversion<ApiAudioImageType>::from_js(napi_env env, napi_value value) {
  auto text = text_from_js(env, value);
  if (!text) {
    // A value that cannot be read as text keeps the status of that failure; text that names no
    // type is InvalidArg.
    Error error = std::move(text).error();
    std::string reason = "Failed to convert napi value into enum `ApiAudioImageType`. ";
    reason.append(status_name(error.status));
    if (!error.reason.empty()) reason.append(", ").append(error.reason);
    return unexpected(Error{error.status, std::move(reason)});
  }
  if (auto type = image_type_from_name(*text)) return *type;
  return unexpected(Error{Status::InvalidArg, "value `" + *text +
                                                  "` does not match any variant of enum "
                                                  "`ApiAudioImageType`"});
}

Result<napi_value> JsConversion<ApiAudioImageType>::to_js(napi_env env, ApiAudioImageType type) {
  return text_to_js(env, image_type_name(type));
}

}  // namespace tagsmith::binding

namespace tagsmith {

binding::Result<napi_value> create_image_type_object(napi_env env) {
  napi_value object = nullptr;
  if (napi_status status = napi_create_object(env, &object); status != napi_ok) {
    return unexpected(binding::host_error(status, "Failed to create napi object"));
  }
  // The cast needs the enum values to run from 0 to kImageTypeCount - 1 without gaps.
  for (size_t order = 0; order < kImageTypeCount; ++order) {
    const auto type = static_cast<ApiAudioImageType>(order);
    // The property value is the name itself, so the object maps each name to the same text.
    auto name = binding::to_js_value(env, type);
    if (!name) return name;
    // The host call takes a null-terminated key, hence the std::string.
    const std::string key(image_type_name(type));
    if (napi_status status = napi_set_named_property(env, object, key.c_str(), *name);
        status != napi_ok) {
      return unexpected(binding::host_error(status, "Failed to defined enum `AudioImageType`"));
    }
  }
  return object;
}

}  // namespace tagsmith
