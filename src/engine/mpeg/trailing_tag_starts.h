// Where a tag that may follow the frames of an MPEG audio or ADTS stream
// could begin: the end of the data, an ID3v1 tag in the last 128 bytes, a
// Lyrics3 block just before that tag, and an APE tag that ends at any of
// these. A frame that ends at one of these places ends the audio. Kept
// header-only so that the AAC reader shares it without linking the MPEG part.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/ape/ape_footer.h"
#include "engine/ape/ape_model.h"
#include "engine/io/byte_stream.h"
#include "engine/io/stream_read.h"

namespace tagsmith::engine {

namespace trailing_detail {

inline bool holds_at(std::span<const uint8_t> bytes, size_t offset, std::string_view text) {
  return bytes.size() >= offset + text.size() &&
         std::equal(text.begin(), text.end(), bytes.begin() + static_cast<ptrdiff_t>(offset),
                    [](char c, uint8_t b) { return static_cast<uint8_t>(c) == b; });
}

inline constexpr std::string_view kLyricsBegin = "LYRICSBEGIN";
// A Lyrics3 v1 block ends with "LYRICSEND" and holds at most this many bytes.
inline constexpr uint64_t kLyrics3v1MaxSize = 5100;

// Reads the `count` bytes that end at `end` (fewer when the data starts
// later).
inline Result<std::vector<uint8_t>> bytes_before(ByteStream& stream, uint64_t end, size_t count) {
  const uint64_t start = end > count ? end - count : 0;
  if (auto moved = stream.seek(start); !moved) return unexpected(std::move(moved).error());
  std::vector<uint8_t> bytes(static_cast<size_t>(end - start));
  if (auto read = read_exact(stream, bytes); !read) return unexpected(std::move(read).error());
  return bytes;
}

// The start of a Lyrics3 block (v2: a six-digit size and "LYRICS200"; v1:
// "LYRICSEND") that ends at `end`, if there is one.
inline Result<std::optional<uint64_t>> lyrics3_start(ByteStream& stream, uint64_t end) {
  auto tail = bytes_before(stream, end, 15);
  if (!tail) return unexpected(std::move(tail).error());
  if (tail->size() == 15 && holds_at(*tail, 6, "LYRICS200")) {
    uint64_t size = 0;
    for (size_t i = 0; i < 6; ++i) {
      if ((*tail)[i] < '0' || (*tail)[i] > '9') return std::optional<uint64_t>{};
      size = size * 10 + ((*tail)[i] - '0');
    }
    if (size + 15 > end) return std::optional<uint64_t>{};
    const uint64_t start = end - 15 - size;
    auto begin = bytes_before(stream, start + kLyricsBegin.size(), kLyricsBegin.size());
    if (!begin) return unexpected(std::move(begin).error());
    if (holds_at(*begin, 0, kLyricsBegin)) return std::optional<uint64_t>(start);
    return std::optional<uint64_t>{};
  }
  if (tail->size() >= 9 && holds_at(*tail, tail->size() - 9, "LYRICSEND")) {
    auto block = bytes_before(stream, end - 9, kLyrics3v1MaxSize);
    if (!block) return unexpected(std::move(block).error());
    const std::string_view text(reinterpret_cast<const char*>(block->data()), block->size());
    const size_t at = text.rfind(kLyricsBegin);
    if (at != std::string_view::npos) {
      return std::optional<uint64_t>(end - 9 - block->size() + at);
    }
  }
  return std::optional<uint64_t>{};
}

// The start of an APE tag whose footer ends at `end` (its header included
// when the footer says it has one), if there is one.
inline Result<std::optional<uint64_t>> ape_tag_start(ByteStream& stream, uint64_t end) {
  if (end < ApeFooter::kSize) return std::optional<uint64_t>{};
  auto block = bytes_before(stream, end, ApeFooter::kSize);
  if (!block) return unexpected(std::move(block).error());
  const auto footer = parse_ape_block(*block);
  if (!footer || footer->size < ApeFooter::kSize) return std::optional<uint64_t>{};
  const uint64_t size =
      uint64_t{footer->size} + ((footer->flags & kApeHasHeaderFlag) ? ApeFooter::kSize : 0);
  if (size > end) return std::optional<uint64_t>{};
  return std::optional<uint64_t>(end - size);
}

}  // namespace trailing_detail

// The places, found once per search from the end of the data.
inline Result<std::vector<uint64_t>> trailing_tag_starts(ByteStream& stream, uint64_t data_size) {
  using namespace trailing_detail;
  std::vector<uint64_t> starts{data_size};
  std::vector<uint64_t> tag_ends{data_size};
  if (data_size >= 128) {
    auto id3v1 = bytes_before(stream, data_size - 125, 3);
    if (!id3v1) return unexpected(std::move(id3v1).error());
    if (holds_at(*id3v1, 0, "TAG")) {
      starts.push_back(data_size - 128);
      tag_ends.push_back(data_size - 128);
      auto lyrics = lyrics3_start(stream, data_size - 128);
      if (!lyrics) return unexpected(std::move(lyrics).error());
      if (*lyrics) {
        starts.push_back(**lyrics);
        tag_ends.push_back(**lyrics);
      }
    }
  }
  for (uint64_t end : tag_ends) {
    auto ape = ape_tag_start(stream, end);
    if (!ape) return unexpected(std::move(ape).error());
    if (*ape) starts.push_back(**ape);
  }
  return starts;
}

}  // namespace tagsmith::engine
