// What the write fuzz targets share: an expectation that stops the run when
// it fails (a trap, so that libFuzzer keeps the input), the input read as the
// operations read it, hashes and texts taken from the input, the save into
// new bytes and in place with the agreement every save must show, and the
// check that a record's fields read back.
#pragma once

#include <errno.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/empty_tag.h"
#include "engine/io/memory_stream.h"
#include "engine/probe.h"
#include "engine/read.h"
#include "engine/save.h"
#include "util/read_conversion.h"
#include "util/records.h"

namespace tagsmith::fuzz {

// Traps unless the condition holds, naming the target and the expectation.
inline void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
  __builtin_trap();
}

// The input probed and read as the type the probe gives it, when that type
// is one of `types` (or any type, when `types` is empty); nothing for other
// input and for input that does not read.
inline std::optional<engine::ReadResult> read_input(std::span<const uint8_t> input,
                                                    std::initializer_list<engine::FileType> types) {
  engine::SpanStream stream(input);
  auto type = engine::probe(stream);
  if (!type || !*type) return std::nullopt;
  if (types.size() != 0 && std::find(types.begin(), types.end(), **type) == types.end()) {
    return std::nullopt;
  }
  auto result = engine::read(stream, **type);
  if (!result) return std::nullopt;
  return std::move(*result);
}

// The primary tag of the file type, an empty one put in first when the file
// has none (as a write does); null for a type without a tag to write.
inline engine::NativeTag* primary_tag(engine::ReadResult& result) {
  const engine::TagFormat format = engine::primary_tag_format(result.file_type);
  if (!result.find(format)) {
    if (auto empty = engine::make_empty_tag(format)) result.insert(std::move(empty));
  }
  return result.find(format);
}

// The saved bytes read again as the type they were saved as.
inline engine::Result<engine::ReadResult> read_again(std::span<const uint8_t> saved,
                                                     engine::FileType type) {
  engine::SpanStream stream(saved);
  return engine::read(stream, type);
}

// The record fields of a tag, as an operation reads them; none without a tag.
inline AudioTags fields_of(const engine::NativeTag* tag) {
  return tag ? audio_tags_from_tag(tag->to_generic()) : AudioTags{};
}

// Requires the fields that every write target's record may set, the texts,
// the artists, the year and the track number, to read back as set.
inline void require_fields_read_back(const AudioTags& record, const AudioTags& back) {
  if (record.title) require(back.title == record.title, "the title does not read back");
  if (record.artists) require(back.artists == record.artists, "the artists do not read back");
  if (record.album) require(back.album == record.album, "the album does not read back");
  if (record.year) require(back.year == record.year, "the year does not read back");
  if (record.comment) require(back.comment == record.comment, "the comment does not read back");
  if (record.track) {
    require(back.track && back.track->no == record.track->no,
            "the track number does not read back");
  }
}

// FNV-1a over the input: a seed for the choices a target makes.
inline uint64_t fnv1a(std::span<const uint8_t> bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
  return hash;
}

// Letters only, so that no format reads the text as anything else (a genre
// number, a position): up to `max_length` of them (the seed chooses how
// many, none included), each from a byte of the input the seed chooses.
// Advances the seed, so that calls one after another give other texts.
inline std::string letters_from(std::span<const uint8_t> input, uint64_t& seed, size_t max_length) {
  const auto next = [&seed] { seed = seed * 6364136223846793005ull + 1442695040888963407ull; };
  std::string text;
  const size_t length = seed % (max_length + 1);
  next();
  for (size_t i = 0; i < length && !input.empty(); ++i) {
    text.push_back(static_cast<char>('a' + input[(seed >> 20) % input.size()] % 26));
    next();
  }
  return text;
}

// Saves the result into new bytes and in place over a copy of the input,
// and requires the two to agree: both succeed with the same bytes, or both
// fail, the copy then unchanged. Gives the new bytes or the error.
inline engine::Result<std::vector<uint8_t>> save_both_ways(const engine::ReadResult& result,
                                                           std::span<const uint8_t> input) {
  auto saved = engine::save_to_bytes(result, input);
  engine::MemoryStream in_place(std::vector<uint8_t>(input.begin(), input.end()));
  auto saved_in_place = engine::save(result, in_place);
  require(saved.has_value() == saved_in_place.has_value(), "the two saves disagree");
  if (saved) {
    require(in_place.bytes() == *saved, "the two saves give different bytes");
  } else {
    require(
        std::equal(input.begin(), input.end(), in_place.bytes().begin(), in_place.bytes().end()),
        "a failed save changed the data");
  }
  return saved;
}

}  // namespace tagsmith::fuzz
