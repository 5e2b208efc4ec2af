// The edits the FLAC and Ogg write targets make to the Vorbis comments, each
// chosen by a bit of `choice`: the calls a merge of a tag record makes, new
// pictures (one from the input's bytes) and a comment of `comment_length`
// bytes, or an empty tag in place of the primary one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/empty_tag.h"
#include "save_harness.h"

namespace tagsmith::fuzz {

// A small PNG header, so that new pictures have dimensions to read.
inline const std::vector<uint8_t> kPngHeader = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0,
                                                0,    13,  'I', 'H', 'D',  'R',  0,    0,    0, 9,
                                                0,    0,   0,   7,   8,    2,    0,    0,    0};

inline void edit_vorbis_comments(engine::ReadResult& result, uint16_t choice, size_t comment_length,
                                 const std::vector<uint8_t>& file) {
  using namespace engine;
  const auto chosen = [&](int bit) { return (choice >> bit) & 1; };
  const auto tag = [&result]() -> NativeTag& {
    NativeTag* primary = primary_tag(result);
    require(primary != nullptr, "no Vorbis comments to edit");
    return *primary;
  };
  if (chosen(0)) tag().insert_item(text_item(ItemKey::TrackTitle, "fuzz title"));
  if (chosen(1)) tag().insert_item(text_item(ItemKey::TrackNumber, "7"));
  if (chosen(2)) tag().insert_item(text_item(ItemKey::DiscTotal, "9"));
  if (chosen(3)) tag().remove_items(ItemKey::TrackTotal);
  if (chosen(4)) tag().remove_pictures([](uint32_t type) { return type == 3; });
  if (chosen(5)) tag().remove_pictures([](uint32_t) { return true; });
  if (chosen(6)) {
    Picture picture;
    picture.type_code = 3;
    picture.mime = MimeType::known(MimeType::Kind::Png);
    picture.data = kPngHeader;
    tag().add_picture(std::move(picture), PicturePlace::First);
  }
  if (chosen(7)) {
    Picture picture;  // arbitrary bytes as an image of unknown type
    picture.type_code = choice >> 8;
    picture.description = "from the input";
    picture.data = SharedBytes::copy_of(std::span(file).first(std::min<size_t>(file.size(), 256)));
    tag().add_picture(std::move(picture), PicturePlace::Last);
  }
  if (chosen(8)) tag().append_item(text_item(ItemKey::Comment, std::string(comment_length, 'c')));
  if (chosen(9)) result.insert(make_empty_tag(TagFormat::VorbisComments));
  if (chosen(10)) tag().remove_items(ItemKey::TrackTitle);
}

}  // namespace tagsmith::fuzz
