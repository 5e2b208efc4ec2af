// The ID3v2 tags of the committed fixtures: at the start of MPEG and ADTS
// files, in the "ID3 " chunks of WAV and AIFF files, before FLAC, Monkey's
// Audio and Musepack data.
#pragma once

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/id3v2/id3v2_header.h"
#include "support/fixtures.h"
#include "tag_reading.h"

namespace tagsmith::engine::testing {

struct FixtureTag {
  std::string fixture;  // relative to tests/fixtures
  Bytes file;
  size_t offset = 0;  // where the tag starts in the file
  size_t size = 0;    // header, body and footer
};

// The first readable ID3v2 tag of the file, if it has one.
inline std::optional<FixtureTag> find_tag(const std::string& fixture, Bytes file) {
  const Bytes magic = bytes_of("ID3");
  for (auto at = file.begin();
       (at = std::search(at, file.end(), magic.begin(), magic.end())) != file.end(); ++at) {
    const auto offset = static_cast<size_t>(at - file.begin());
    const std::span<const uint8_t> rest(file.data() + offset, file.size() - offset);
    const auto header = parse_id3v2_header(rest);
    if (!header || header->total_size() > rest.size() ||
        !try_parse(Bytes(rest.begin(), rest.end()))) {
      continue;
    }
    return FixtureTag{fixture, std::move(file), offset, static_cast<size_t>(header->total_size())};
  }
  return std::nullopt;
}

// Every fixture with a readable ID3v2 tag, in path order.
inline std::vector<FixtureTag> fixture_tags() {
  std::vector<std::string> names;
  const std::filesystem::path root = fixture_path("");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) names.push_back(entry.path().lexically_relative(root).string());
  }
  std::sort(names.begin(), names.end());
  std::vector<FixtureTag> tags;
  for (const std::string& name : names) {
    if (auto found = find_tag(name, fixture_bytes(name))) tags.push_back(std::move(*found));
  }
  return tags;
}

inline Bytes tag_bytes(const FixtureTag& tag) {
  return Bytes(tag.file.begin() + tag.offset, tag.file.begin() + tag.offset + tag.size);
}

}  // namespace tagsmith::engine::testing
