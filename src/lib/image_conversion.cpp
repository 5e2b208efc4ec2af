#include "lib/record_conversions.h"

namespace tagsmith::binding {
namespace {

constexpr std::string_view kRecord = "ApiImage";

// A field without which an image cannot exist. The message is bare: the
// suffix comes from the record that holds the image.
template <class T>
Result<T> required_field_from_js(napi_env env, napi_value object, std::string_view field) {
  auto value = optional_field_from_js<T>(env, object, kRecord, field);
  if (!value) return unexpected(std::move(value).error());
  if (!*value) {
    return unexpected(Error{Status::InvalidArg, "Missing field `" + std::string(field) + "`"});
  }
  return std::move(**value);
}

}  // namespace

// An object (not an array, not a function), read in declared order; the
// first failure ends the conversion, and a buffer already borrowed is
// released with the partial record. The two texts may hold no NUL.
Result<ApiImage> JsConversion<ApiImage>::from_js(napi_env env, napi_value value) {
  if (auto object = expect_record_object(env, value, kRecord); !object) {
    return unexpected(std::move(object).error());
  }
  auto data = required_field_from_js<BufferBytes>(env, value, "data");
  if (!data) return unexpected(std::move(data).error());
  auto pic_type = required_field_from_js<ApiAudioImageType>(env, value, "picType");
  if (!pic_type) return unexpected(std::move(pic_type).error());
  auto mime_type = optional_field_from_js<std::string>(env, value, kRecord, "mimeType",
                                                       &text_without_nul_from_js);
  if (!mime_type) return unexpected(std::move(mime_type).error());
  auto description = optional_field_from_js<std::string>(env, value, kRecord, "description",
                                                         &text_without_nul_from_js);
  if (!description) return unexpected(std::move(description).error());
  return ApiImage{std::move(data).value(), *pic_type, std::move(mime_type).value(),
                  std::move(description).value()};
}

Result<napi_value> JsConversion<ApiImage>::to_js(napi_env env, ApiImage image) {
  return ObjectBuilder(env)
      .field("data", std::move(image.data))
      .field("picType", image.pic_type)
      .optional_field("mimeType", std::move(image.mime_type))
      .optional_field("description", std::move(image.description))
      .finish();
}

}  // namespace tagsmith::binding
