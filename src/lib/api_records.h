// The records exchanged with JavaScript. They differ from their worker-side
// twins (util/records.h) in one point: picture bytes are BufferBytes, which
// borrow a caller's Buffer on the way in and are owned on the way out.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "binding/buffer_bytes.h"
#include "util/records.h"

namespace tagsmith {

struct ApiImage {
  binding::BufferBytes data;
  ApiAudioImageType pic_type = ApiAudioImageType::Other;
  std::optional<std::string> mime_type;
  std::optional<std::string> description;
};

// The eleven optional fields in their declared order.
struct ApiAudioTags {
  std::optional<std::string> title;
  std::optional<std::vector<std::string>> artists;
  std::optional<std::string> album;
  std::optional<uint32_t> year;
  std::optional<std::string> genre;
  std::optional<ApiPosition> track;
  std::optional<std::vector<std::string>> album_artists;
  std::optional<std::string> comment;
  std::optional<ApiPosition> disc;
  std::optional<ApiImage> image;
  std::optional<std::vector<ApiImage>> all_images;
  AudioFieldSet removed;  // the fields given as null
};

// Between the records and their twins, on a worker. Picture bytes given by
// JavaScript are copied here, once, and the callers' Buffers released;
// bytes going to JavaScript stay where they were read, except that `image`
// gets a copy of its own: it and allImages[0] become two Buffers, which must
// not share memory.
AudioImage into_owned(ApiImage image);
ApiImage from_owned(AudioImage image);
AudioTags into_owned(ApiAudioTags tags);
ApiAudioTags from_owned(AudioTags tags);

// The same records with borrowed picture bytes left where the caller's
// Buffers hold them (owned ones move): a picture of hundreds of MB is not
// copied before the tag is rendered. The bytes keep the Buffers' references
// until the last view of them goes, but they may be read only under the
// lease of their environment: only inside BufferBytes::read_in_place of a
// Buffer of the same call, and no view of them may outlive it (the write
// cores keep them in the tag they render, which goes before they return).
engine::SharedBytes borrowed_view(binding::BufferBytes bytes);
AudioTags borrowed_view(ApiAudioTags tags);

// Bytes going to JavaScript as a Buffer over the memory they are in (or
// over a copy, when they are only a small part of it: see
// SharedBytes::compacted).
binding::BufferBytes buffer_of(const engine::SharedBytes& bytes);

}  // namespace tagsmith
