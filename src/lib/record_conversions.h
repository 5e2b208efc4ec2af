// The JavaScript forms of the records: plain objects whose property names
// are the field names, present fields only, in declared order; picture
// types as their variant names.
#pragma once

#include <node_api.h>

#include "binding/js_conversion.h"
#include "lib/api_records.h"

namespace tagsmith::binding {

template <>
struct JsConversion<ApiAudioImageType> {
  static Result<ApiAudioImageType> from_js(napi_env env, napi_value value);
  static Result<napi_value> to_js(napi_env env, ApiAudioImageType type);
};

template <>
struct JsConversion<ApiPosition> {
  static Result<ApiPosition> from_js(napi_env env, napi_value value);
  static Result<napi_value> to_js(napi_env env, ApiPosition position);
};

template <>
struct JsConversion<ApiImage> {
  static Result<ApiImage> from_js(napi_env env, napi_value value);
  static Result<napi_value> to_js(napi_env env, ApiImage image);
};

template <>
struct JsConversion<ApiAudioTags> {
  static Result<ApiAudioTags> from_js(napi_env env, napi_value value);
  static Result<napi_value> to_js(napi_env env, ApiAudioTags tags);
};

}  // namespace tagsmith::binding

namespace tagsmith {

// The exported enumeration object AudioImageType: a plain object whose 21
// properties, in variant order, each hold their own name.
binding::Result<napi_value> create_image_type_object(napi_env env);

}  // namespace tagsmith
