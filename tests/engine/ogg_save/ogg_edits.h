// The Ogg fixtures the save tests use and the edits they make to them
// (support/vorbis_edits.h).
#pragma once

#include <string>
#include <vector>

#include "engine/ogg/ogg_layout.h"
#include "support/vorbis_edits.h"

namespace tagsmith::engine::testing {

struct OggFixture {
  std::string file;
  size_t header_packets;  // 3 for Vorbis, 2 for Opus and Speex
};

inline const std::vector<OggFixture>& ogg_fixtures() {
  static const std::vector<OggFixture> files{
      {"ogg/chained-streams.ogg", 3},
      {"ogg/comment-across-pages.ogg", 3},
      {"ogg/coverart-legacy.ogg", 3},
      {"ogg/metadata-block-picture.ogg", 3},
      {"ogg/oggenc-tracknumber-n-of-m.ogg", 3},
      {"ogg/several-audio-pages.ogg", 3},
      {"ogg/tags.ogg", 3},
      {"ogg/two-streams-grouped.ogg", 3},
      {"ogg/vorbiscomment-n-of-m-beside-totaltracks.ogg", 3},
      {"opus/encoder-only.opus", 2},
      {"opus/ffmpeg-tracknumber-n-of-m.opus", 2},
      {"opus/several-audio-pages-padded.opus", 2},
      {"opus/tags-and-pictures.opus", 2},
      {"speex/several-audio-pages.spx", 2},
      {"speex/tags.spx", 2},
  };
  return files;
}

inline const OggLayout& ogg_layout_of(const ReadResult& result) {
  return dynamic_cast<const OggLayout&>(*result.layout);
}

// A front cover of 300 kB, whose field spans several pages: a BMP of 320 x
// 312 pixels of noise, built byte by byte.
inline Picture big_cover() {
  constexpr uint32_t kWidth = 320;
  constexpr uint32_t kHeight = 312;
  constexpr uint32_t kPixels = kWidth * kHeight * 3;  // rows of 960 bytes need no padding
  std::vector<uint8_t> bmp;
  const auto u16 = [&bmp](uint32_t value) {
    for (int shift = 0; shift < 16; shift += 8) bmp.push_back(static_cast<uint8_t>(value >> shift));
  };
  const auto u32 = [&bmp](uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bmp.push_back(static_cast<uint8_t>(value >> shift));
  };
  bmp.push_back('B');
  bmp.push_back('M');
  u32(54 + kPixels);
  u32(0);
  u32(54);  // where the pixels start
  u32(40);  // BITMAPINFOHEADER
  u32(kWidth);
  u32(kHeight);
  u16(1);   // planes
  u16(24);  // bits a pixel
  u32(0);   // no compression
  u32(kPixels);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  uint32_t state = 12345;
  for (uint32_t i = 0; i < kPixels; ++i) {
    state = state * 1103515245u + 12345u;
    bmp.push_back(static_cast<uint8_t>(state >> 16));
  }
  Picture picture;
  picture.type_code = 3;
  picture.mime = MimeType::known(MimeType::Kind::Bmp);
  picture.description = "Big";
  picture.data = std::move(bmp);
  return picture;
}

inline const std::vector<VorbisEdit>& ogg_edits() {
  static const std::vector<VorbisEdit> edits{
      vorbis_edits::nothing(),
      vorbis_edits::title("title", "New title \xE2\x98\x83"),
      vorbis_edits::title("short title", "T"),
      vorbis_edits::record("ogg"),
      vorbis_edits::cover(
          "cover", [] { return fixture_picture(3, "ogg/pictures/back.jpg", MimeType::Kind::Jpeg); },
          "picture 3 image/jpeg - 207"),
      vorbis_edits::cover("big cover", big_cover, "picture 3 image/bmp Big 299574"),
      vorbis_edits::no_pictures(),
      vorbis_edits::clear(),
  };
  return edits;
}

inline const VorbisEdit& ogg_edit(const std::string& name) {
  return edit_named(ogg_edits(), name);
}

}  // namespace tagsmith::engine::testing
