// The Ogg fixtures the save tests use and the edits they make to them, each
// made with the calls the merge of a tag record makes on the primary tag,
// with the reading and saving around them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/empty_tag.h"
#include "engine/io/memory_stream.h"
#include "engine/ogg/ogg_layout.h"
#include "engine/probe.h"
#include "engine/read.h"
#include "engine/save.h"
#include "support/fixtures.h"

namespace tagsmith::engine::testing {

// A fixture and the count that expect_saved_structure needs to tell header pages from audio pages.
// With a wrong count it would hold audio pages to the rules for headers, or the other way round.
struct OggFixture {
  std::string file;
  size_t header_packets;  // 3 for Vorbis, 2 for Opus and Speex
};

// Built on the first call and kept until the program ends, so references to its entries stay valid
// across tests.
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

// Finds the type from the bytes and reads them with it. A failed probe passes its own error on,
// and bytes of no known type become an unknown format error.
inline Result<ReadResult> read_all(std::span<const uint8_t> bytes) {
  SpanStream stream(bytes);
  auto type = probe(stream);
  if (!type) return unexpected(std::move(type).error());
  // The outer result says whether probing worked, the inner value whether it found a type; both
  // must be checked before the double dereference below.
  if (!*type) return unexpected(Error::unknown_format());
  return read(stream, **type);
}

// The layout belongs to the result, so the reference must not outlive it. A result with another
// kind of layout makes the cast throw std::bad_cast.
inline const OggLayout& ogg_layout_of(const ReadResult& result) {
  return dynamic_cast<const OggLayout&>(*result.layout);
}

// The primary tag, created when the file has none (as a write does).
inline NativeTag& primary_tag(ReadResult& result) {
  // The tag is looked up again after the insert, so both paths return the tag that the result
  // itself holds.
  if (!result.find(TagFormat::VorbisComments)) {
    result.insert(make_empty_tag(TagFormat::VorbisComments));
  }
  return *result.find(TagFormat::VorbisComments);
}

// Leaves the description as a new Picture has it; big_cover sets one.
inline Picture fixture_picture(uint32_t type, const std::string& file, MimeType::Kind kind) {
  Picture picture;
  picture.type_code = type;
  picture.mime = MimeType::known(kind);
  picture.data = fixture_bytes(file);
  return picture;
}

// A front cover of 300 kB, whose field spans several pages: a BMP of 320 x
// 312 pixels of noise, built byte by byte.
inline Picture big_cover() {
  constexpr uint32_t kWidth = 320;
  constexpr uint32_t kHeight = 312;
  // Counts bytes, not pixels: 320 x 312 x 3 = 299520.
  constexpr uint32_t kPixels = kWidth * kHeight * 3;  // rows of 960 bytes need no padding
  std::vector<uint8_t> bmp;
  // Both helpers write the low byte first, as BMP wants: 24 becomes 18 00 in hexadecimal.
  const auto u16 = [&bmp](uint32_t value) {
    for (int shift = 0; shift < 16; shift += 8) bmp.push_back(static_cast<uint8_t>(value >> shift));
  };
  const auto u32 = [&bmp](uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bmp.push_back(static_cast<uint8_t>(value >> shift));
  };
  bmp.push_back('B');
  bmp.push_back('M');
  // The size of the whole file, 54 + 299520 = 299574, which is also the picture size that
  // check_edit expects.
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
  // A fixed seed gives the same picture on each run, so saves can be compared byte for byte.
  uint32_t state = 12345;
  for (uint32_t i = 0; i < kPixels; ++i) {
    // Relies on unsigned arithmetic wrapping modulo 2^32.
    state = state * 1103515245u + 12345u;
    // Takes bits 16 to 23, since the lowest bits of such a generator repeat after a few steps.
    bmp.push_back(static_cast<uint8_t>(state >> 16));
  }
  Picture picture;
  // Type 3 is what the cover edits remove by, so a second cover edit would replace this picture.
  picture.type_code = 3;
  picture.mime = MimeType::known(MimeType::Kind::Bmp);
  picture.description = "Big";
  picture.data = std::move(bmp);
  return picture;
}

// An edit changes only the result in memory; saving is up to the caller. The name also picks the
// expectation in check_edit.
struct OggEdit {
  std::string name;
  std::function<void(ReadResult&)> apply;
};

inline void set_text(NativeTag& tag, ItemKey key, const std::string& text) {
  tag.insert_item(text_item(key, text));
}

// A new entry needs a branch of its own in check_edit, which reports a failure for a name it does
// not know. "nothing" has to stay first, because ogg_edit falls back on the first entry.
inline const std::vector<OggEdit>& ogg_edits() {
  static const std::vector<OggEdit> edits{
      {"nothing", [](ReadResult&) {}},
      {"title",
       [](ReadResult& result) {
         set_text(primary_tag(result), ItemKey::TrackTitle, "New title \xE2\x98\x83");
       }},
      {"short title",
       [](ReadResult& result) { set_text(primary_tag(result), ItemKey::TrackTitle, "T"); }},
      {"record",
       [](ReadResult& result) {
         NativeTag& tag = primary_tag(result);
         set_text(tag, ItemKey::TrackTitle, "Record title");
         // Both artist keys are emptied before anything is appended, since check_edit wants
         // exactly one item of each.
         tag.remove_items(ItemKey::TrackArtist);
         tag.remove_items(ItemKey::TrackArtists);
         tag.append_item(text_item(ItemKey::TrackArtist, "A"));
         tag.append_item(text_item(ItemKey::TrackArtists, "A, B"));
         set_text(tag, ItemKey::AlbumTitle, "Record album");
         // Whichever date the file had, both keys are cleared first and then set to the same year.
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
         // The predicate accepts each picture type, so no old picture is left. The two new ones go
         // in with Last, front before back, in the order that check_edit lists them.
         tag.remove_pictures([](uint32_t) { return true; });
         tag.add_picture(fixture_picture(3, "ogg/pictures/front.png", MimeType::Kind::Png),
                         PicturePlace::Last);
         tag.add_picture(fixture_picture(4, "ogg/pictures/back.jpg", MimeType::Kind::Jpeg),
                         PicturePlace::Last);
       }},
      {"cover",
       [](ReadResult& result) {
         NativeTag& tag = primary_tag(result);
         // Removes just the front covers. Pictures of other types stay in their order behind the
         // new one, which is what with_front_cover builds.
         tag.remove_pictures([](uint32_t type) { return type == 3; });
         tag.add_picture(fixture_picture(3, "ogg/pictures/back.jpg", MimeType::Kind::Jpeg),
                         PicturePlace::First);
       }},
      {"big cover",
       [](ReadResult& result) {
         NativeTag& tag = primary_tag(result);
         tag.remove_pictures([](uint32_t type) { return type == 3; });
         tag.add_picture(big_cover(), PicturePlace::First);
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

// An unknown name marks the test as failed but still returns an edit, the one that does nothing,
// because the function has to return a reference.
inline const OggEdit& ogg_edit(const std::string& name) {
  for (const OggEdit& edit : ogg_edits()) {
    if (edit.name == name) return edit;
  }
  ADD_FAILURE() << "no edit " << name;
  return ogg_edits().front();
}

// Reads the bytes, makes the edit and saves into new bytes.
inline std::vector<uint8_t> saved_with(const std::vector<uint8_t>& bytes, const OggEdit& edit) {
  auto result = read_all(bytes);
  // EXPECT is used because ASSERT needs a function that returns void. The error text is only
  // evaluated when the expectation fails, so a good result is not asked for an error.
  EXPECT_TRUE(result) << result.error().text();
  // After a failure the caller gets an empty vector, with the failure already recorded.
  if (!result) return {};
  edit.apply(*result);
  auto out = save_to_bytes(*result, bytes);
  EXPECT_TRUE(out) << out.error().text();
  return out ? std::move(*out) : std::vector<uint8_t>{};
}

}  // namespace tagsmith::engine::testing
