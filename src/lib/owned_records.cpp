#include "lib/api_records.h"

namespace tagsmith {
namespace {

// Every picture of a list through `convert`, in order.
template <class To, class From, class Convert>
std::optional<std::vector<To>> convert_pictures(std::optional<std::vector<From>> pictures,
                                                Convert convert) {
  // An absent list stays absent, while a present but empty one comes back present and empty.
  if (!pictures) return std::nullopt;
  std::vector<To> converted;
  converted.reserve(pictures->size());
  for (From& picture : *pictures) converted.push_back(convert(std::move(picture)));
  return converted;
}

// A record of the other kind with every field of `tags` moved into it but
// the pictures, which stay in `tags` for the caller to convert.
template <class To, class From>
To without_pictures(From& tags) {
  return To{std::move(tags.title),
            std::move(tags.artists),
            std::move(tags.album),
            tags.year,
            std::move(tags.genre),
            tags.track,
            std::move(tags.album_artists),
            std::move(tags.comment),
            tags.disc,
            std::nullopt,
            std::nullopt,
            tags.removed};
}

// The worker-side record, each picture through `convert`.
template <class Convert>
AudioTags worker_record(ApiAudioTags tags, Convert convert) {
  AudioTags owned = without_pictures<AudioTags>(tags);
  if (tags.image) owned.image = convert(std::move(*tags.image));
  owned.all_images = convert_pictures<AudioImage>(std::move(tags.all_images), convert);
  return owned;
}

}  // namespace

binding::BufferBytes buffer_of(const engine::SharedBytes& bytes) {
  if (bytes.empty()) return binding::BufferBytes();
  // The view is taken from this compacted handle, and its owner goes along into the buffer because
  // the view alone keeps nothing alive.
  engine::SharedBytes own = bytes.compacted();
  const std::span<const uint8_t> view = own.span();
  return binding::BufferBytes(own.owner(), view);
}

// Borrowed picture bytes are copied (and the caller's Buffer released),
// owned ones move.
AudioImage into_owned(ApiImage image) {
  return AudioImage{std::move(image.data).into_vector(), image.pic_type, std::move(image.mime_type),
                    std::move(image.description)};
}

engine::SharedBytes borrowed_view(binding::BufferBytes bytes) {
  if (!bytes.is_borrowed()) return engine::SharedBytes(std::move(bytes).into_vector());
  auto owner = std::make_shared<const binding::BufferBytes>(std::move(bytes));
  // The view only: no byte is read here, on the worker.
  const std::span<const uint8_t> view = owner->bytes();
  return engine::SharedBytes(std::move(owner), view);
}

ApiImage from_owned(AudioImage image) {
  return ApiImage{buffer_of(image.data), image.pic_type, std::move(image.mime_type),
                  std::move(image.description)};
}

AudioTags into_owned(ApiAudioTags tags) {
  return worker_record(std::move(tags),
                       [](ApiImage image) { return into_owned(std::move(image)); });
}

AudioTags borrowed_view(ApiAudioTags tags) {
  return worker_record(std::move(tags), [](ApiImage image) {
    return AudioImage{borrowed_view(std::move(image.data)), image.pic_type,
                      std::move(image.mime_type), std::move(image.description)};
  });
}

ApiAudioTags from_owned(AudioTags tags) {
  ApiAudioTags api = without_pictures<ApiAudioTags>(tags);
  if (tags.image) {
    if (tags.all_images) tags.image->data = engine::SharedBytes::copy_of(tags.image->data);
    api.image = from_owned(std::move(*tags.image));
  }
  api.all_images = convert_pictures<ApiImage>(
      std::move(tags.all_images), [](AudioImage image) { return from_owned(std::move(image)); });
  return api;
}

}  // namespace tagsmith
