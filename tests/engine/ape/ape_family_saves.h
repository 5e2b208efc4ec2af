// Saving the files whose primary tag is an APE tag at the end (Monkey's
// Audio, Musepack, WavPack), for their container tests: edits of the APE tag
// as the merge makes them, the save that the reader's layout plans, and the
// independent tools that check a saved file (mutagen for the tags and the
// stream, ffmpeg for the audio it decodes). A check whose tool is missing
// skips, and fails when the CI environment variable is set.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ape/ape_bytes.h"
#include "engine/ape/ape_model.h"
#include "engine/ape/ape_tag.h"
#include "engine/io/memory_stream.h"
#include "engine/read_result.h"
#include "support/decoded_audio.h"
#include "support/fixtures.h"
#include "support/json_text.h"
#include "support/layout_saving.h"
#include "support/record_edit.h"
#include "support/temp_dir.h"
#include "support/tool_runs.h"

namespace tagsmith::engine {

// Items as text in failure messages.
inline void PrintTo(const TagItem& item, std::ostream* out) {
  *out << item_key_name(item.key);
  if (item.key == ItemKey::Unknown) *out << " \"" << item.unknown_key << "\"";
  if (const std::string* text = item.text()) {
    *out << " = \"" << *text << "\"";
  } else {
    *out << " (not text)";
  }
}

}  // namespace tagsmith::engine

namespace tagsmith::engine::testing {

// The APE tag of the result, created (empty) when the file has none, as a
// write does before it merges the record.
inline NativeTag& primary_ape_tag(ReadResult& result) {
  if (!result.find(TagFormat::Ape)) {
    result.insert(
        std::make_unique<ApeTag>(ApeVersion::V2, kApeHasHeaderFlag, true, std::vector<ApeItem>{}));
  }
  return *result.find(TagFormat::Ape);
}

// The file saved as the container's layout plans it, applied both ways.
inline Result<Bytes> saved_data(const Bytes& data, const ReadResult& result) {
  auto saved = save_with_layout(data, result);
  if (!saved) return unexpected(std::move(saved).error());
  return std::move(saved->bytes);
}

// One saved file for mutagen to check (see mutagen_ape_check.py).
struct MutagenCase {
  std::string label;
  std::string before;
  std::string after;
  std::string changes;  // JSON
};

// mutagen's differences, each after its case's label: "" when every AFTER
// holds its BEFORE's APE items with the changes made, and the same stream.
// `container` is monkeysaudio, musepack or wavpack.
inline std::string mutagen_differences(const std::string& container,
                                       const std::vector<MutagenCase>& cases, const TempDir& dir) {
  std::string json = "[";
  for (const MutagenCase& c : cases) {
    if (json.size() > 1) json += ",\n";
    // Piece by piece: g++ 12 wrongly sees an overlap in "[" + std::string.
    json += '[';
    for (const std::string* text : {&c.label, &container, &c.before, &c.after}) {
      json += json_string(*text);
      json += ", ";
    }
    json += c.changes;
    json += ']';
  }
  json += "]";
  const std::string list = dir.write("mutagen-cases.json", Bytes(json.begin(), json.end()));
  const std::string script = fixture_path("../engine/ape/mutagen_ape_check.py");
  const CommandResult run = run_command(python_script_command(script, {list}) + " 2>&1");
  if (run.status == 0) return "";
  return run.output.empty() ? "mutagen_ape_check.py failed" : run.output;
}

// A change of the file's APE tag as a write or a clear makes it, and what
// mutagen must then read (the CHANGES of mutagen_ape_check.py).
struct ApeEdit {
  const char* name;
  void (*apply)(ReadResult&);
  const char* mutagen_changes;
  // Whether the edit made again on the saved file gives the same bytes.
  bool same_bytes_twice = false;
};

// The merge of a record with every field set, in the merge's order.
inline void write_every_field(ReadResult& result) {
  static const std::vector<RecordField> kEveryField{
      {{ItemKey::TrackTitle, "New Title"}},
      {{ItemKey::TrackArtist, "Ann"}, {ItemKey::TrackArtists, "Ann, Bob"}},
      {{ItemKey::AlbumTitle, "New Album \u266a"}},
      {{ItemKey::Year, "2024"}, {ItemKey::RecordingDate, "2024"}},
      {{ItemKey::Genre, "Jazz"}},
      {{ItemKey::TrackNumber, "3"}},
      {{ItemKey::TrackTotal, "12"}},
      {{ItemKey::DiscNumber, "1"}},
      {{ItemKey::DiscTotal, "2"}},
      {{ItemKey::AlbumArtist, "The Band, Guest"}},
      {{ItemKey::Comment, ""}},
  };
  merge_record_fields(primary_ape_tag(result), kEveryField);
}

// A record written as a write of the record writes it: each key's items
// replaced in place, the lists as NUL-separated values.
inline void replace_every_field(ReadResult& result) {
  const auto texts = [](ItemKey key, std::initializer_list<std::string> values) {
    std::vector<TagItem> items;
    for (const std::string& value : values) items.push_back(text_item(key, value));
    return items;
  };
  NativeTag& tag = primary_ape_tag(result);
  tag.replace_items(ItemKey::TrackTitle, texts(ItemKey::TrackTitle, {"New Title"}));
  tag.replace_items(ItemKey::TrackArtist, texts(ItemKey::TrackArtist, {"Ann, Bob"}));
  tag.replace_items(ItemKey::TrackArtists, texts(ItemKey::TrackArtists, {"Ann", "Bob"}));
  tag.replace_items(ItemKey::AlbumTitle, texts(ItemKey::AlbumTitle, {"New Album"}));
  tag.replace_items(ItemKey::Year, texts(ItemKey::Year, {"2024"}));
  tag.replace_items(ItemKey::RecordingDate, texts(ItemKey::RecordingDate, {"2024"}));
  tag.replace_items(ItemKey::Genre, texts(ItemKey::Genre, {"Jazz"}));
  tag.replace_items(ItemKey::TrackNumber, texts(ItemKey::TrackNumber, {"3"}));
  tag.replace_items(ItemKey::TrackTotal, texts(ItemKey::TrackTotal, {"12"}));
  tag.replace_items(ItemKey::DiscNumber, texts(ItemKey::DiscNumber, {"1"}));
  tag.replace_items(ItemKey::DiscTotal, texts(ItemKey::DiscTotal, {"2"}));
  tag.replace_items(ItemKey::AlbumArtist,
                    texts(ItemKey::AlbumArtist, {"Crosby, Stills, Nash & Young, Neil Young"}));
  tag.replace_items(ItemKey::AlbumArtists,
                    texts(ItemKey::AlbumArtists, {"Crosby, Stills, Nash & Young", "Neil Young"}));
  tag.replace_items(ItemKey::Comment, texts(ItemKey::Comment, {"c"}));
}

inline const std::vector<ApeEdit>& ape_edits() {
  static const std::vector<ApeEdit> edits{
      {"every field", write_every_field,
       R"({"Title": ["New Title"], "Artist": ["Ann"], "Artists": ["Ann, Bob"],
           "Album": ["New Album \u266a"], "Year": ["2024"], "Genre": ["Jazz"],
           "Track": ["3/12"], "Disc": ["1/2"], "Album Artist": ["The Band, Guest"],
           "ALBUMARTIST": null, "Comment": [""]})"},
      {"every field replaced, lists as lists", replace_every_field,
       R"({"Title": ["New Title"], "Artist": ["Ann, Bob"], "Artists": ["Ann", "Bob"],
           "Album": ["New Album"], "Year": ["2024"], "Genre": ["Jazz"],
           "Track": ["3/12"], "Disc": ["1/2"],
           "Album Artist": ["Crosby, Stills, Nash & Young, Neil Young"], "ALBUMARTIST": null,
           "Album Artists": ["Crosby, Stills, Nash & Young", "Neil Young"], "Comment": ["c"]})",
       true},
      {"the title alone",
       [](ReadResult& result) {
         merge_record_fields(primary_ape_tag(result), {{{ItemKey::TrackTitle, "Only the title"}}});
       },
       R"({"Title": ["Only the title"]})"},
      // The number, if any, stays.
      {"a track total alone",
       [](ReadResult& result) {
         merge_record_fields(primary_ape_tag(result), {{{ItemKey::TrackTotal, "20"}}});
       },
       R"({"Track": {"total": "20"}})"},
      // A clear puts an empty tag in place of the primary one.
      {"cleared",
       [](ReadResult& result) {
         result.insert(std::make_unique<ApeTag>(ApeVersion::V2, kApeHasHeaderFlag, true,
                                                std::vector<ApeItem>{}));
       },
       R"({"*": null})"},
  };
  return edits;
}

// One of the containers whose primary tag is an APE tag at the end.
struct ApeContainer {
  const char* folder;        // of the fixtures
  const char* mutagen_name;  // for mutagen_ape_check.py
  Result<ReadResult> (*read)(ByteStream&, const ReadOptions&);
  // ffmpeg finds an APE tag only when it ends the file: its Musepack SV8
  // demuxer takes one before an ID3v1 tag for audio packets (so does it with
  // such files from other taggers). The decoder checks those files instead.
  bool ffmpeg_skips_ape_before_id3v1 = true;
};

inline Result<ReadResult> read_bytes(const ApeContainer& container, const Bytes& data) {
  MemoryStream stream(data);
  return container.read(stream, ReadOptions{});
}

// A file to save: a fixture, or one built from a fixture.
struct SaveInput {
  std::string name;
  Bytes bytes;
};

// Every fixture of the container's folder and, for each one that ends with
// an APE tag, the same file with an ID3v1 tag in place of that APE tag: a
// save must then put the new APE tag before the ID3v1 tag.
inline std::vector<SaveInput> save_inputs(const ApeContainer& container) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(fixture_path(container.folder))) {
    if (entry.is_regular_file()) {
      names.push_back(std::string(container.folder) + "/" + entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  std::vector<SaveInput> inputs;
  for (const std::string& name : names) {
    inputs.push_back({name, fixture_bytes(name)});
    const Bytes& data = inputs.back().bytes;
    MemoryStream stream(data);
    auto ape = read_ape_tag_ending_at(stream, data.size(), ReadOptions{});
    if (!ape || !*ape) continue;
    Bytes built(data.begin(), data.begin() + static_cast<std::ptrdiff_t>((*ape)->start));
    append(built, id3v1_tag("Built"));
    inputs.push_back({name + " with ID3v1 instead of APE", std::move(built)});
  }
  return inputs;
}

// Whether the result holds a tag that the file type cannot carry and that a
// save therefore refuses (none of the fixtures: a leading ID3v2 tag is kept).
inline bool holds_refused_tag(const ReadResult& result) {
  return std::any_of(result.tags.begin(), result.tags.end(), [&](const auto& tag) {
    return !file_type_carries(result.file_type, tag->format()) && !tag->is_empty();
  });
}

// A file read, edited and saved.
struct SavedFixture {
  std::string fixture;  // the input's name
  const ApeEdit* edit = nullptr;
  Bytes before;
  ReadResult edited;
  Result<Bytes> after = Bytes{};
};

inline std::vector<SavedFixture> saved_fixtures(const ApeContainer& container) {
  std::vector<SavedFixture> saved;
  for (const SaveInput& input : save_inputs(container)) {
    for (const ApeEdit& edit : ape_edits()) {
      SavedFixture one;
      one.fixture = input.name;
      one.edit = &edit;
      one.before = input.bytes;
      auto result = read_bytes(container, one.before);
      EXPECT_TRUE(result) << input.name << ": " << result.error().text();
      if (!result) continue;
      one.edited = std::move(*result);
      edit.apply(one.edited);
      one.after = saved_data(one.before, one.edited);
      saved.push_back(std::move(one));
    }
  }
  return saved;
}

// The view of the result's tag of the format; nullopt without one.
inline std::optional<GenericTag> view_of(const ReadResult& result, TagFormat format) {
  const NativeTag* tag = result.find(format);
  if (!tag) return std::nullopt;
  return tag->to_generic();
}

// The saves read back as edited: the APE tag (gone when it was emptied) and
// the other tags as they were, and every byte before and after the APE tag
// unchanged. A file with a tag the type cannot carry is refused.
inline void expect_saves_read_back(const ApeContainer& container) {
  for (const SavedFixture& saved : saved_fixtures(container)) {
    SCOPED_TRACE(saved.fixture + ", " + saved.edit->name);
    if (holds_refused_tag(saved.edited)) {
      ASSERT_FALSE(saved.after);
      EXPECT_EQ(saved.after.error().kind(), ErrorKind::UnsupportedTag);
      continue;
    }
    ASSERT_TRUE(saved.after) << saved.after.error().text();
    auto again = read_bytes(container, *saved.after);
    ASSERT_TRUE(again) << again.error().text();
    EXPECT_EQ(again->file_type, saved.edited.file_type);
    const NativeTag* ape = saved.edited.find(TagFormat::Ape);
    if (ape && !ape->is_empty()) {
      EXPECT_EQ(view_of(*again, TagFormat::Ape)->items, ape->to_generic().items);
    } else {
      EXPECT_EQ(again->find(TagFormat::Ape), nullptr);
    }
    for (TagFormat other : {TagFormat::Id3v2, TagFormat::Id3v1}) {
      EXPECT_EQ(view_of(*again, other).has_value(), view_of(saved.edited, other).has_value());
      if (view_of(*again, other) && view_of(saved.edited, other)) {
        EXPECT_EQ(view_of(*again, other)->items, view_of(saved.edited, other)->items);
      }
    }

    if (saved.edit->same_bytes_twice) {
      ReadResult twice = std::move(*again);
      saved.edit->apply(twice);
      const Result<Bytes> resaved = saved_data(*saved.after, twice);
      ASSERT_TRUE(resaved) << resaved.error().text();
      EXPECT_EQ(*resaved, *saved.after) << "the second write";
    }

    // Around the APE tag, the bytes are the old ones.
    const uint64_t tail = saved.edited.find(TagFormat::Id3v1) ? 128 : 0;
    MemoryStream before(saved.before);
    auto old = read_ape_tag_ending_at(before, saved.before.size() - tail, ReadOptions{});
    ASSERT_TRUE(old);
    const uint64_t start = *old ? (*old)->start : saved.before.size() - tail;
    const Bytes& after = *saved.after;
    ASSERT_GE(after.size(), start + tail);
    EXPECT_TRUE(std::equal(saved.before.begin(), saved.before.begin() + start, after.begin()));
    EXPECT_TRUE(std::equal(saved.before.end() - tail, saved.before.end(), after.end() - tail));
  }
}

inline bool ends_with_id3v1(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const auto size = static_cast<std::streamoff>(in.tellg());
  if (size < 128) return false;
  in.seekg(size - 128);
  char tag[3] = {};
  in.read(tag, 3);
  return std::string_view(tag, 3) == "TAG";
}

// mutagen reads the fields written and the same stream; ffmpeg decodes the
// same audio from every file whose original it decodes. (The minimal Monkey's
// Audio streams of the fixtures decode to nothing: for them the bytes around
// the tag are compared, above.)
inline void expect_tools_read_saves(const ApeContainer& container) {
  const TempDir dir("ape");
  std::vector<MutagenCase> cases;
  std::vector<std::string> befores;  // one for each input
  std::vector<size_t> before_of;     // of each case
  std::string last_input;
  const std::string extension = std::string(".") + container.folder;
  for (const SavedFixture& saved : saved_fixtures(container)) {
    if (!saved.after) continue;
    if (saved.fixture != last_input) {
      last_input = saved.fixture;
      befores.push_back(
          dir.write("before-" + std::to_string(befores.size()) + extension, saved.before));
    }
    before_of.push_back(befores.size() - 1);
    cases.push_back({saved.fixture + ", " + saved.edit->name, befores.back(),
                     dir.write("after-" + std::to_string(cases.size()) + extension, *saved.after),
                     saved.edit->mutagen_changes});
  }
  EXPECT_EQ(mutagen_differences(container.mutagen_name, cases, dir), "");

  // Only the files whose originals decode are decoded after the save.
  const std::vector<std::optional<std::string>> before_md5s = decoded_md5s(befores);
  std::vector<std::string> afters;
  std::vector<size_t> decoded_cases;
  for (size_t i = 0; i < cases.size(); ++i) {
    if (!before_md5s[before_of[i]]) continue;
    if (!container.ffmpeg_skips_ape_before_id3v1 && ends_with_id3v1(cases[i].after)) continue;
    afters.push_back(cases[i].after);
    decoded_cases.push_back(i);
  }
  const std::vector<std::optional<std::string>> after_md5s = decoded_md5s(afters);
  for (size_t j = 0; j < decoded_cases.size(); ++j) {
    const size_t i = decoded_cases[j];
    EXPECT_EQ(after_md5s[j], before_md5s[before_of[i]]) << cases[i].label;
  }
}

}  // namespace tagsmith::engine::testing
