#include "lib/record_conversions.h"

namespace tagsmith::binding {
namespace {

constexpr std::string_view kRecord = "ApiAudioTags";

// Reads one field into `slot`; false once a read has failed, so the fields
// after the first failure are never read.
template <class T>
bool read_field(napi_env env, napi_value object, std::string_view name, std::optional<T>& slot,
                std::optional<Error>& failure) {
  if (failure) return false;
  auto value = optional_field_from_js<T>(env, object, kRecord, name);
  if (!value) {
    failure.emplace(std::move(value).error());
    return false;
  }
  slot = std::move(value).value();
  return true;
}

}  // namespace

// No property is required and no check that the value is an object is made:
// a primitive reads as a record with every field absent, while undefined and
// null make the first read fail. On a failure the fields converted so far
// (borrowed picture buffers included) are released with the partial record.
Result<ApiAudioTags> JsConversion<ApiAudioTags>::from_js(napi_env env, napi_value value) {
  ApiAudioTags tags;
  std::optional<Error> failure;
  const bool complete = read_field(env, value, "title", tags.title, failure) &&
                        read_field(env, value, "artists", tags.artists, failure) &&
                        read_field(env, value, "album", tags.album, failure) &&
                        read_field(env, value, "year", tags.year, failure) &&
                        read_field(env, value, "genre", tags.genre, failure) &&
                        read_field(env, value, "track", tags.track, failure) &&
                        read_field(env, value, "albumArtists", tags.album_artists, failure) &&
                        read_field(env, value, "comment", tags.comment, failure) &&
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
