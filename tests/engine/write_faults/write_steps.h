// The steps of the write operations over a reader and a writer, as the
// add-on's operation cores take them (without Node-API, and with the
// engine's own errors rather than the operation messages): probe, read, the
// record merged into the primary tag or the primary tag emptied, save.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/edit/apply_plan.h"
#include "engine/empty_tag.h"
#include "engine/io/byte_stream.h"
#include "engine/probe.h"
#include "engine/read.h"
#include "engine/save.h"
#include "engine/tag_format.h"
#include "support/fixtures.h"
#include "util/apply_audio_tags.h"
#include "util/records.h"

namespace tagsmith::engine::testing {

inline Result<ReadResult> probe_and_read(ByteStream& source) {
  auto type = probe(source);
  if (!type) return unexpected(std::move(type).error());
  if (!*type) return unexpected(Error::unknown_format());
  return read(source, **type);
}

// writeTags: the record merged into the primary tag (created when the file
// has none), saved through the writer.
inline Result<void> write_through(ByteStream& reader, ByteStream& writer, AudioTags tags) {
  auto result = probe_and_read(reader);
  if (!result) return unexpected(std::move(result).error());
  const TagFormat format = primary_tag_format(result->file_type);
  if (result->find(format) == nullptr) result->insert(make_empty_tag(format));
  NativeTag* primary = result->find(format);
  if (primary == nullptr) return unexpected(Error::encode_failed(std::nullopt, "no primary tag"));
  apply_audio_tags(std::move(tags), *primary);
  return save(*result, writer);
}

// clearTags: an empty primary tag in place of the one read, saved.
inline Result<void> clear_through(ByteStream& reader, ByteStream& writer) {
  auto result = probe_and_read(reader);
  if (!result) return unexpected(std::move(result).error());
  result->insert(make_empty_tag(primary_tag_format(result->file_type)));
  return save(*result, writer);
}

// writeCoverImageToFile: read and planned through the reader alone, the plan
// then applied through the writer.
inline Result<void> cover_through(ByteStream& reader, ByteStream& writer,
                                  std::vector<uint8_t> picture) {
  auto result = probe_and_read(reader);
  if (!result) return unexpected(std::move(result).error());
  const TagFormat format = primary_tag_format(result->file_type);
  if (result->find(format) == nullptr) result->insert(make_empty_tag(format));
  NativeTag* primary = result->find(format);
  if (primary == nullptr) return unexpected(Error::encode_failed(std::nullopt, "no primary tag"));
  AudioTags tags;
  tags.image =
      AudioImage{std::move(picture), ApiAudioImageType::CoverFront, std::nullopt, std::nullopt};
  apply_audio_tags(std::move(tags), *primary);
  auto plan = plan_save(*result, reader);
  if (!plan) return unexpected(std::move(plan).error());
  return apply_plan_in_place(writer, *plan);
}

// A record that sets every field and two pictures: the tag grows.
inline AudioTags full_record() {
  AudioTags tags;
  tags.title = "A title long enough to make the tag grow \xE2\x98\x83";
  tags.artists = std::vector<std::string>{"A", "B"};
  tags.album = "An album";
  tags.year = 2024;
  tags.genre = "A genre";
  tags.track = ApiPosition{3, 12};
  tags.album_artists = std::vector<std::string>{"X", "Y"};
  tags.comment = "A comment";
  tags.disc = ApiPosition{1, 2};
  tags.all_images = std::vector<AudioImage>{
      AudioImage{fixture_bytes("misc/red-8x8.png"), ApiAudioImageType::CoverFront, "image/png",
                 "front"},
      AudioImage{fixture_bytes("misc/blue-8x8.jpg"), ApiAudioImageType::CoverBack, "image/jpeg",
                 "back"},
  };
  return tags;
}

// Every audio fixture (the pictures and texts beside them left out), by
// path below tests/fixtures/, in order.
inline std::vector<std::string> audio_fixtures() {
  namespace fs = std::filesystem;
  const fs::path root(TAGSMITH_FIXTURES_DIR);
  std::vector<std::string> files;
  for (const auto& dir : fs::directory_iterator(root)) {
    if (!dir.is_directory() || dir.path().filename() == "misc") continue;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      if (!entry.is_regular_file()) continue;
      const std::string ext = entry.path().extension().string();
      if (ext == ".png" || ext == ".jpg" || ext == ".bmp" || ext == ".gif" || ext == ".txt") {
        continue;
      }
      files.push_back(fs::relative(entry.path(), root).generic_string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace tagsmith::engine::testing
