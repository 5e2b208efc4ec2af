#include "lib/record_conversions.h"

namespace tagsmith::binding {
namespace {

constexpr std::string_view kRecord = "ApiAudioTags";

// The text fields and the elements of the text lists: a NUL would end the
// text in some tag formats and not in others.
Result<std::vector<std::string>> text_list_from_js(napi_env env, napi_value value) {
  return list_from_js<std::string>(env, value, &text_without_nul_from_js);
}

// Whether the value is null: for a field of the record, the caller's way to
// remove the field.
Result<bool> is_null(napi_env env, napi_value value) {
  napi_valuetype type = napi_undefined;
  if (napi_status status = napi_typeof(env, value, &type); status != napi_ok) {
    return unexpected(host_error(status, "Failed to get the type of a napi value"));
  }
  return type == napi_null;
}

// `convert` for a field that may be null: null gives nullopt, every other
// value goes to `convert`. Only the record's own fields are nullable; a null
// inside one (an element of a list, a part of a position, a text of a
// picture) is still refused by the conversion of that value.
template <class T, class Convert>
auto nullable(Convert convert) {
  return [convert](napi_env env, napi_value value) -> Result<std::optional<T>> {
    auto null = is_null(env, value);
    if (!null) return unexpected(std::move(null).error());
    if (*null) return std::optional<T>();
    Result<T> converted = convert(env, value);
    if (!converted) return unexpected(std::move(converted).error());
    return std::optional<T>(std::move(converted).value());
  };
}

// Reads one field into `slot` by `convert`, or into `removed` when it is
// null; false once a read has failed, so the fields after the first failure
// are never read. The property is read once: a getter runs one time.
template <class T, class Convert>
bool read_field_by(napi_env env, napi_value object, std::string_view name, AudioField field,
                   std::optional<T>& slot, AudioFieldSet& removed, std::optional<Error>& failure,
                   Convert convert) {
  if (failure) return false;
  auto value =
      optional_field_from_js<std::optional<T>>(env, object, kRecord, name, nullable<T>(convert));
  if (!value) {
    failure.emplace(std::move(value).error());
    return false;
  }
  if (!value->has_value()) return true;  // undefined or missing: not given
  if (!value->value()) {
    removed.add(field);
    return true;
  }
  slot = std::move(*value->value());
  return true;
}

// The fields of one record being read, and the first failure.
struct RecordReader {
  napi_env env;
  napi_value object;
  ApiAudioTags& tags;
  std::optional<Error> failure;

  template <class T>
  bool field(std::string_view name, AudioField field, std::optional<T>& slot) {
    return read_field_by(env, object, name, field, slot, tags.removed, failure, &from_js_value<T>);
  }
  bool text(std::string_view name, AudioField field, std::optional<std::string>& slot) {
    return read_field_by(env, object, name, field, slot, tags.removed, failure,
                         &text_without_nul_from_js);
  }
  bool text_list(std::string_view name, AudioField field,
                 std::optional<std::vector<std::string>>& slot) {
    return read_field_by(env, object, name, field, slot, tags.removed, failure, &text_list_from_js);
  }
};

}  // namespace

// No property is required. The value must be an object (not an array, not a
// function): a primitive would read as a record with every field absent, and
// a write given one would change nothing while it seemed to succeed. A field
// that is null goes into `removed` and stays absent. On a failure the fields
// converted so far (borrowed picture buffers included) are released with the
// partial record.
Result<ApiAudioTags> JsConversion<ApiAudioTags>::from_js(napi_env env, napi_value value) {
  if (auto object = expect_record_object(env, value, kRecord); !object) {
    return unexpected(std::move(object).error());
  }
  ApiAudioTags tags;
  RecordReader read{env, value, tags, std::nullopt};
  const bool complete =
      read.text("title", AudioField::Title, tags.title) &&
      read.text_list("artists", AudioField::Artists, tags.artists) &&
      read.text("album", AudioField::Album, tags.album) &&
      read.field("year", AudioField::Year, tags.year) &&
      read.text("genre", AudioField::Genre, tags.genre) &&
      read.field("track", AudioField::Track, tags.track) &&
      read.text_list("albumArtists", AudioField::AlbumArtists, tags.album_artists) &&
      read.text("comment", AudioField::Comment, tags.comment) &&
      read.field("disc", AudioField::Disc, tags.disc) &&
      read.field("image", AudioField::Image, tags.image) &&
      read.field("allImages", AudioField::AllImages, tags.all_images);
  if (!complete) return unexpected(std::move(*read.failure));
  return tags;
}

Result<napi_value> JsConversion<ApiAudioTags>::to_js(napi_env env, ApiAudioTags tags) {
  // The pictures' memory is reported to the host once for the record.
  ExternalMemoryBatch pictures(env);
  return ObjectBuilder(env)
      .optional_field("title", std::move(tags.title))
      .optional_field("artists", std::move(tags.artists))
      .optional_field("album", std::move(tags.album))
      .optional_field("year", tags.year)
      .optional_field("genre", std::move(tags.genre))
      .optional_field("track", tags.track)
      .optional_field("albumArtists", std::move(tags.album_artists))
      .optional_field("comment", std::move(tags.comment))
      .optional_field("disc", tags.disc)
      .optional_field("image", std::move(tags.image))
      .optional_field("allImages", std::move(tags.all_images))
      .finish();
}

}  // namespace tagsmith::binding
