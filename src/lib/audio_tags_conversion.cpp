#include "lib/record_conversions.h"

namespace tagsmith::binding {
namespace {

constexpr std::string_view kRecord = "ApiAudioTags";

// The text fields and the elements of the text lists: a NUL would end the
// text in some tag formats and not in others.
Result<std::vector<std::string>> text_list_from_js(napi_env env, napi_value value) {
  return list_from_js<std::string>(env, value, &text_without_nul_from_js);
}

// Reads one field into `slot` by `convert`; false once a read has failed, so
// the fields after the first failure are never read.
template <class T, class Convert>
bool read_field_by(napi_env env, napi_value object, std::string_view name, std::optional<T>& slot,
                   std::optional<Error>& failure, Convert convert) {
  if (failure) return false;
  auto value = optional_field_from_js<T>(env, object, kRecord, name, convert);
  if (!value) {
    failure.emplace(std::move(value).error());
    return false;
  }
  slot = std::move(value).value();
  return true;
}

template <class T>
bool read_field(napi_env env, napi_value object, std::string_view name, std::optional<T>& slot,
                std::optional<Error>& failure) {
  return read_field_by(env, object, name, slot, failure, &from_js_value<T>);
}

bool read_text(napi_env env, napi_value object, std::string_view name,
               std::optional<std::string>& slot, std::optional<Error>& failure) {
  return read_field_by(env, object, name, slot, failure, &text_without_nul_from_js);
}

bool read_text_list(napi_env env, napi_value object, std::string_view name,
                    std::optional<std::vector<std::string>>& slot, std::optional<Error>& failure) {
  return read_field_by(env, object, name, slot, failure, &text_list_from_js);
}

}  // namespace

// No property is required. The value must be an object (not an array, not a
// function): a primitive would read as a record with every field absent, and
// a write given one would change nothing while it seemed to succeed. On a
// failure the fields converted so far (borrowed picture buffers included)
// are released with the partial record.
Result<ApiAudioTags> JsConversion<ApiAudioTags>::from_js(napi_env env, napi_value value) {
  if (auto object = expect_record_object(env, value, kRecord); !object) {
    return unexpected(std::move(object).error());
  }
  ApiAudioTags tags;
  std::optional<Error> failure;
  const bool complete = read_text(env, value, "title", tags.title, failure) &&
                        read_text_list(env, value, "artists", tags.artists, failure) &&
                        read_text(env, value, "album", tags.album, failure) &&
                        read_field(env, value, "year", tags.year, failure) &&
                        read_text(env, value, "genre", tags.genre, failure) &&
                        read_field(env, value, "track", tags.track, failure) &&
                        read_text_list(env, value, "albumArtists", tags.album_artists, failure) &&
                        read_text(env, value, "comment", tags.comment, failure) &&
                        read_field(env, value, "disc", tags.disc, failure) &&
                        read_field(env, value, "image", tags.image, failure) &&
                        read_field(env, value, "allImages", tags.all_images, failure);
  if (!complete) return unexpected(std::move(*failure));
  return tags;
}

Result<napi_value> JsConversion<ApiAudioTags>::to_js(napi_env env, ApiAudioTags tags) {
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
