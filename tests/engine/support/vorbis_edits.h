// The edits that the FLAC and Ogg save tests make to the Vorbis comments of
// their fixtures, each made with the calls the merge of a tag record makes on
// the primary tag and each with what it must leave in the tag; the reading
// and saving around them. For the folders that link the whole engine.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/empty_tag.h"
#include "engine/save.h"
#include "support/record_edit.h"
#include "support/saving.h"
#include "vorbis/tag_summary.h"

namespace tagsmith::engine::testing {

// The primary tag, created when the file has none (as a write does).
inline NativeTag& primary_tag(ReadResult& result) {
  if (!result.find(TagFormat::VorbisComments)) {
    result.insert(make_empty_tag(TagFormat::VorbisComments));
  }
  return *result.find(TagFormat::VorbisComments);
}

// The view of the primary tag; an empty one without it.
inline GenericTag primary_view(const ReadResult& result) {
  const NativeTag* tag = result.find(TagFormat::VorbisComments);
  return tag ? tag->to_generic() : GenericTag{TagFormat::VorbisComments, {}, {}};
}

inline std::vector<std::string> item_lines(const GenericTag& tag) {
  GenericTag items_only = tag;
  items_only.pictures.clear();
  return summary_of(items_only);
}

inline std::vector<std::string> picture_lines(const GenericTag& tag) {
  GenericTag pictures_only = tag;
  pictures_only.items.clear();
  return summary_of(pictures_only);
}

struct VorbisEdit {
  std::string name;
  std::function<void(ReadResult&)> apply;
  // What the edit must leave in the tag, given the view before it.
  std::function<void(const GenericTag& before, const GenericTag& after)> check;
};

// The record that the "record" edit merges.
inline const std::vector<RecordField>& vorbis_record() {
  static const std::vector<RecordField> fields{
      {{ItemKey::TrackTitle, "Record title"}},
      {{ItemKey::TrackArtist, "A"}, {ItemKey::TrackArtists, "A, B"}},
      {{ItemKey::AlbumTitle, "Record album"}},
      {{ItemKey::Year, "2024"}, {ItemKey::RecordingDate, "2024"}},
      {{ItemKey::Genre, "Record genre"}},
      {{ItemKey::TrackNumber, "5"}},
      {{ItemKey::DiscTotal, "3"}},
      {{ItemKey::AlbumArtist, "X, Y"}},
      {{ItemKey::Comment, "Record comment"}},
  };
  return fields;
}

namespace vorbis_edits {

inline VorbisEdit nothing() {
  return {"nothing", [](ReadResult&) {},
          [](const GenericTag& before, const GenericTag& after) {
            EXPECT_EQ(summary_of(after), summary_of(before));
          }};
}

// The title replaced; every other item and the pictures as they were.
inline VorbisEdit title(const std::string& name, const std::string& text) {
  return {name,
          [text](ReadResult& result) {
            primary_tag(result).insert_item(text_item(ItemKey::TrackTitle, text));
          },
          [text](const GenericTag& before, const GenericTag& after) {
            std::vector<std::string> expected = item_lines(before);
            std::erase_if(expected, [](const std::string& line) {
              return line.rfind("TrackTitle=", 0) == 0;
            });
            expected.push_back("TrackTitle=" + text);
            EXPECT_EQ(item_lines(after), expected);
            EXPECT_EQ(after.pictures, before.pictures);
          }};
}

// The record merged, and its two pictures (from the fixture folder's
// pictures/) in place of all the others.
inline VorbisEdit record(const std::string& folder) {
  return {"record",
          [folder](ReadResult& result) {
            NativeTag& tag = primary_tag(result);
            merge_record_fields(tag, vorbis_record());
            tag.remove_pictures([](uint32_t) { return true; });
            tag.add_picture(fixture_picture(3, folder + "/pictures/front.png", MimeType::Kind::Png),
                            PicturePlace::Last);
            tag.add_picture(fixture_picture(4, folder + "/pictures/back.jpg", MimeType::Kind::Jpeg),
                            PicturePlace::Last);
          },
          [](const GenericTag&, const GenericTag& after) {
            for (const auto& [key, text] : record_texts(vorbis_record())) {
              const auto count =
                  std::count_if(after.items.begin(), after.items.end(),
                                [key = key](const TagItem& item) { return item.key == key; });
              EXPECT_EQ(count, 1) << item_key_name(key);
              ASSERT_NE(after.first(key), nullptr) << item_key_name(key);
              EXPECT_EQ(*after.first(key)->text(), text) << item_key_name(key);
            }
            EXPECT_EQ(picture_lines(after),
                      (std::vector<std::string>{"picture 3 image/png - 96",
                                                "picture 4 image/jpeg - 207"}));
          }};
}

// A new front cover in place of the old ones, first; the other pictures and
// the items as they were. `line` is the new cover's summary line.
inline VorbisEdit cover(const std::string& name, std::function<Picture()> picture,
                        const std::string& line) {
  return {name,
          [picture](ReadResult& result) {
            NativeTag& tag = primary_tag(result);
            tag.remove_pictures([](uint32_t type) { return type == 3; });
            tag.add_picture(picture(), PicturePlace::First);
          },
          [line](const GenericTag& before, const GenericTag& after) {
            std::vector<std::string> expected{line};
            for (const Picture& old : before.pictures) {
              if (old.type_code == 3) continue;
              GenericTag one;
              one.pictures.push_back(old);
              expected.push_back(summary_of(one).front());
            }
            EXPECT_EQ(picture_lines(after), expected);
            EXPECT_EQ(item_lines(after), item_lines(before));
          }};
}

inline VorbisEdit no_pictures() {
  return {"no pictures",
          [](ReadResult& result) {
            primary_tag(result).remove_pictures([](uint32_t) { return true; });
          },
          [](const GenericTag& before, const GenericTag& after) {
            EXPECT_TRUE(after.pictures.empty());
            EXPECT_EQ(item_lines(after), item_lines(before));
          }};
}

// An empty tag in place of the primary one, as a clear does.
inline VorbisEdit clear() {
  return {"clear",
          [](ReadResult& result) { result.insert(make_empty_tag(TagFormat::VorbisComments)); },
          [](const GenericTag&, const GenericTag& after) {
            EXPECT_TRUE(after.items.empty());
            EXPECT_TRUE(after.pictures.empty());
          }};
}

}  // namespace vorbis_edits

inline const VorbisEdit& edit_named(const std::vector<VorbisEdit>& edits, const std::string& name) {
  for (const VorbisEdit& edit : edits) {
    if (edit.name == name) return edit;
  }
  ADD_FAILURE() << "no edit " << name;
  return edits.front();
}

// Reads the bytes, makes the edit and saves into new bytes.
inline std::vector<uint8_t> saved_with(const std::vector<uint8_t>& bytes, const VorbisEdit& edit) {
  auto result = read_data(bytes);
  EXPECT_TRUE(result) << result.error().text();
  if (!result) return {};
  edit.apply(*result);
  auto out = save_to_bytes(*result, bytes);
  EXPECT_TRUE(out) << out.error().text();
  return out ? std::move(*out) : std::vector<uint8_t>{};
}

}  // namespace tagsmith::engine::testing
