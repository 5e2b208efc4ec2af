/*
 * Collects converted fields in a fixed array and defines them on the object in batches, with
 * finish() flushing the rest. Once object_ holds an error, nothing more is defined.
 */
#include "binding/js_conversion.h"

namespace tagsmith::binding {

void ObjectBuilder::add(const char* name, Result<napi_value> value) {
  if (!value) {
    object_ = unexpected(std::move(value).error());
    return;
  }
  // With 12 fields waiting, the 13th flushes them and then takes slot 0.
  if (pending_count_ == kBatch) define_pending();
  // The flush just above may have replaced the object with an error.
  if (!object_) return;
  napi_property_descriptor& property = pending_[pending_count_++];
  property = napi_property_descriptor{};
  property.utf8name = name;
  property.value = *value;
  property.attributes = napi_default_jsproperty;
}

void ObjectBuilder::define_pending() {
  const size_t count = pending_count_;
  pending_count_ = 0;
  if (!object_ || count == 0) return;
  if (napi_define_properties(env_, *object_, count, pending_.data()) == napi_ok) return;
  for (size_t i = 0; i < count; ++i) {
    if (auto set = set_property(env_, *object_, pending_[i].utf8name, pending_[i].value); !set) {
      object_ = unexpected(std::move(set).error());
      return;
    }
  }
}

Result<napi_value> ObjectBuilder::finish() {
  define_pending();
  return std::move(object_);
}

}  // namespace tagsmith::binding
