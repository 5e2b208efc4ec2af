// The edits the save tests make to FLAC fixtures, each made with the calls
// the merge of a tag record makes on the primary tag, and the reading and
// saving around them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/empty_tag.h"
#include "engine/io/memory_stream.h"
#include "engine/probe.h"
#include "engine/read.h"
#include "engine/save.h"
#include "support/fixtures.h"

namespace tagsmith::engine::testing {

inline const std::vector<std::string>& flac_fixtures() {
  static const std::vector<std::string> files{
      "flac/comment-field-picture.flac",
      "flac/coverart-legacy.flac",
      "flac/empty-and-split-values.flac",
      "flac/full-tags.flac",
      "flac/lowercase-field-names.flac",
      "flac/no-comment-block.flac",
      "flac/number-limits.flac",
      "flac/padding-cuesheet-application.flac",
      "flac/picture-mime-and-type-codes.flac",
      "flac/pictures-back-artist-front-front.flac",
      "flac/pictures-no-comment-block.flac",
      "flac/several-albumartists.flac",
      "flac/totaltracks-totaldiscs.flac",
      "flac/tracknumber-leading-space.flac",
      "flac/tracknumber-slash-total.flac",
      "flac/vendor-only.flac",
      "flac/year-abc-date-1999.flac",
      "flac/year-wins-over-date.flac",
  };
  return files;
}

inline Result<ReadResult> read_all(std::span<const uint8_t> bytes) {
  SpanStream stream(bytes);
  auto type = probe(stream);
  if (!type) return unexpected(std::move(type).error());
  if (!*type) return unexpected(Error::unknown_format());
  return read(stream, **type);
}

// The primary tag, created when the file has none (as a write does).
inline NativeTag& primary_tag(ReadResult& result) {
  if (!result.find(TagFormat::VorbisComments)) {
    result.insert(make_empty_tag(TagFormat::VorbisComments));
  }
  return *result.find(TagFormat::VorbisComments);
}

inline Picture fixture_picture(uint32_t type, const std::string& file, MimeType::Kind kind) {
  Picture picture;
  picture.type_code = type;
  picture.mime = MimeType::known(kind);
  picture.data = fixture_bytes(file);
  return picture;
}

struct FlacEdit {
  std::string name;
  std::function<void(ReadResult&)> apply;
};

inline void set_text(NativeTag& tag, ItemKey key, const std::string& text) {
  tag.insert_item(text_item(key, text));
}

inline const std::vector<FlacEdit>& flac_edits() {
  static const std::vector<FlacEdit> edits{
      {"nothing", [](ReadResult&) {}},
      {"title",
       [](ReadResult& result) {
         set_text(primary_tag(result), ItemKey::TrackTitle, "New title \xE2\x98\x83");
       }},
      {"record",
       [](ReadResult& result) {
         NativeTag& tag = primary_tag(result);
         set_text(tag, ItemKey::TrackTitle, "Record title");
         tag.remove_items(ItemKey::TrackArtist);
         tag.remove_items(ItemKey::TrackArtists);
         tag.append_item(text_item(ItemKey::TrackArtist, "A"));
         tag.append_item(text_item(ItemKey::TrackArtists, "A, B"));
         set_text(tag, ItemKey::AlbumTitle, "Record album");
         tag.remove_items(ItemKey::Year);
         tag.remove_items(ItemKey::RecordingDate);
         set_text(tag, ItemKey::Year, "2024");
         set_text(tag, ItemKey::RecordingDate, "2024");
         set_text(tag, ItemKey::Genre, "Record genre");
         set_text(tag, ItemKey::TrackNumber, "5");
         set_text(tag, ItemKey::DiscTotal, "3");
         tag.remove_items(ItemKey::AlbumArtist);
         tag.append_item(text_item(ItemKey::AlbumArtist, "X, Y"));
         set_text(tag, ItemKey::Comment, "Record comment");
         tag.remove_pictures([](uint32_t) { return true; });
         tag.add_picture(fixture_picture(3, "flac/pictures/front.png", MimeType::Kind::Png),
                         PicturePlace::Last);
         tag.add_picture(fixture_picture(4, "flac/pictures/back.jpg", MimeType::Kind::Jpeg),
                         PicturePlace::Last);
       }},
      {"cover",
       [](ReadResult& result) {
         NativeTag& tag = primary_tag(result);
         tag.remove_pictures([](uint32_t type) { return type == 3; });
         tag.add_picture(fixture_picture(3, "flac/pictures/front2.jpg", MimeType::Kind::Jpeg),
                         PicturePlace::First);
       }},
      {"no pictures",
       [](ReadResult& result) {
         primary_tag(result).remove_pictures([](uint32_t) { return true; });
       }},
      {"clear",
       [](ReadResult& result) { result.insert(make_empty_tag(TagFormat::VorbisComments)); }},
  };
  return edits;
}

// Reads the bytes, makes the edit and saves into new bytes.
inline std::vector<uint8_t> saved_with(const std::vector<uint8_t>& bytes, const FlacEdit& edit) {
  auto result = read_all(bytes);
  EXPECT_TRUE(result) << result.error().text();
  if (!result) return {};
  edit.apply(*result);
  auto out = save_to_bytes(*result, bytes);
  EXPECT_TRUE(out) << out.error().text();
  return out ? std::move(*out) : std::vector<uint8_t>{};
}

}  // namespace tagsmith::engine::testing
