// The whole write of every file type, as an operation runs it: read the
// input, merge a record derived from the input into the primary tag (created
// when the file has none), save into new bytes and in place, read the result
// again. Beyond a crash or a sanitizer report, these are bugs (the target
// traps on them):
// - the two forms of a save disagree;
// - a successful save does not read back as its file type;
// - a text field, the year, the track number, the artist lists or the cover
//   that the record set does not read back as set.
//
// The input is the file; a hash of it chooses the record.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "engine/empty_tag.h"
#include "engine/io/memory_stream.h"
#include "engine/probe.h"
#include "engine/read.h"
#include "engine/save.h"
#include "util/apply_audio_tags.h"
#include "util/read_conversion.h"

using namespace tagsmith;
using namespace tagsmith::engine;

namespace {

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz_write_record: %s\n", what);
  __builtin_trap();
}

// Letters only, so that no format reads the text as anything else (a genre
// number, a position); empty texts included.
std::string text_from(std::span<const uint8_t> file, uint64_t& seed) {
  std::string text;
  const size_t length = seed % 12;
  seed = seed * 6364136223846793005ull + 1442695040888963407ull;
  for (size_t i = 0; i < length && !file.empty(); ++i) {
    text.push_back(static_cast<char>('a' + file[(seed >> 20) % file.size()] % 26));
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
  }
  return text;
}

AudioTags record_from(uint64_t seed, std::span<const uint8_t> file) {
  AudioTags tags;
  const uint64_t fields = seed;
  uint64_t state = seed ^ 0x9e3779b97f4a7c15ull;
  if (fields & 1) tags.title = text_from(file, state);
  if (fields & 2) tags.album = text_from(file, state);
  if (fields & 4) tags.comment = text_from(file, state);
  if (fields & 8) tags.genre = "g" + text_from(file, state);
  if (fields & 16) tags.year = static_cast<uint32_t>(1000 + (state >> 40) % 9000);
  if (fields & 32) tags.track = ApiPosition{static_cast<uint32_t>(1 + (state >> 24) % 999), {}};
  if (fields & 64) {
    std::vector<std::string> artists;
    for (size_t i = 0, n = 1 + (fields >> 12) % 3; i < n; ++i) {
      artists.push_back("a" + text_from(file, state));
    }
    tags.artists = artists;
  }
  if (fields & 128) tags.album_artists = std::vector<std::string>{"b" + text_from(file, state)};
  if (fields & 256) {
    const std::string bytes = "cover" + text_from(file, state);
    tags.image = AudioImage{std::vector<uint8_t>(bytes.begin(), bytes.end()),
                            ApiAudioImageType::CoverFront, std::nullopt, std::nullopt};
  }
  return tags;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  uint64_t seed = 14695981039346656037ull;
  for (uint8_t byte : file) seed = (seed ^ byte) * 1099511628211ull;

  SpanStream source(file);
  auto type = probe(source);
  if (!type || !*type) return 0;
  auto result = read(source, **type);
  if (!result) return 0;
  const TagFormat primary_format = primary_tag_format(result->file_type);
  if (!result->find(primary_format)) result->insert(make_empty_tag(primary_format));
  NativeTag* primary = result->find(primary_format);
  if (!primary) return 0;
  const bool stores_pictures = primary->accepts_pictures();
  const AudioTags record = record_from(seed, file);
  apply_audio_tags(record, *primary);

  auto saved = save_to_bytes(*result, file);
  MemoryStream in_place(std::vector<uint8_t>(file.begin(), file.end()));
  auto written = save(*result, in_place);
  require(saved.has_value() == written.has_value(), "the two forms of a save disagree on success");
  if (!saved) return 0;
  require(in_place.bytes() == *saved, "the two forms of a save give different bytes");

  SpanStream again(*saved);
  auto type_again = probe(again);
  if (!type_again || !*type_again || **type_again != result->file_type) {
    std::fprintf(stderr, "fuzz_write_record: read as %s, saved as %s\n",
                 file_type_name(result->file_type).data(),
                 type_again && *type_again ? file_type_name(**type_again).data() : "nothing");
    require(false, "a saved file is recognised as another type");
  }
  auto reread = read(again, **type_again);
  require(reread.has_value(), "a saved file does not read back");
  const NativeTag* tag = reread->find(primary_format);
  const AudioTags back = tag ? audio_tags_from_tag(tag->to_generic()) : AudioTags{};

  if (record.title) require(back.title == record.title, "the title does not read back");
  if (record.album) require(back.album == record.album, "the album does not read back");
  if (record.comment) require(back.comment == record.comment, "the comment does not read back");
  if (record.genre) require(back.genre == record.genre, "the genre does not read back");
  if (record.year) require(back.year == record.year, "the year does not read back");
  if (record.track) {
    require(back.track && back.track->no == record.track->no,
            "the track number does not read back");
  }
  if (record.artists) require(back.artists == record.artists, "the artists do not read back");
  if (record.album_artists) {
    require(back.album_artists == record.album_artists, "the album artists do not read back");
  }
  if (record.image && stores_pictures) {
    require(back.image && back.image->data == record.image->data, "the cover does not read back");
  }
  return 0;
}
