// The tags that may follow the audio data of MPEG, AAC, Monkey's Audio,
// Musepack and WavPack files: an APE tag that ends the data, or an ID3v1 tag
// in the last 128 bytes with an APE tag just before it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/io/byte_range.h"
#include "engine/io/byte_stream.h"
#include "engine/native_tag.h"
#include "engine/read_options.h"

namespace tagsmith::engine {

struct TrailingTags {
  std::unique_ptr<NativeTag> ape;    // nullptr when absent
  std::unique_ptr<NativeTag> id3v1;  // nullptr when absent
  uint64_t audio_end = 0;            // where the trailing tags begin
  // Where each tag's bytes lie; empty where it would go when absent (the APE
  // tag at audio_end, the ID3v1 tag at the end of the data).
  ByteRange ape_range;
  ByteRange id3v1_range;
  // APE tags stacked before the one read (which reading never shows) are
  // part of ape_range. When one of them does not read, where the audio ends
  // is unclear, and a save that replaces the APE tag must refuse.
  bool stacked_ape_damaged = false;
};

// The words of every refusal of a save where the end of the audio is unclear.
inline constexpr std::string_view kUnclearAudioEnd = "where the audio ends is unclear";

struct TrailingScan {
  bool look_for_ape = true;
  bool look_for_id3v1 = true;
};

// Scans backwards from the end of the stream, not before `audio_start`.
Result<TrailingTags> read_trailing_tags(ByteStream& stream, uint64_t audio_start,
                                        const ReadOptions& options, TrailingScan scan = {});

}  // namespace tagsmith::engine
