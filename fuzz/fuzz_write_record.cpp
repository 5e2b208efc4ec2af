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

#include "save_harness.h"
#include "util/apply_audio_tags.h"

using namespace tagsmith;
using namespace tagsmith::engine;
using namespace tagsmith::fuzz;

namespace {

AudioTags record_from(uint64_t seed, std::span<const uint8_t> file) {
  AudioTags tags;
  const uint64_t fields = seed;
  uint64_t state = seed ^ 0x9e3779b97f4a7c15ull;
  if (fields & 1) tags.title = letters_from(file, state, 11);
  if (fields & 2) tags.album = letters_from(file, state, 11);
  if (fields & 4) tags.comment = letters_from(file, state, 11);
  if (fields & 8) tags.genre = "g" + letters_from(file, state, 11);
  if (fields & 16) tags.year = static_cast<uint32_t>(1000 + (state >> 40) % 9000);
  if (fields & 32) tags.track = ApiPosition{static_cast<uint32_t>(1 + (state >> 24) % 999), {}};
  if (fields & 64) {
    std::vector<std::string> artists;
    for (size_t i = 0, n = 1 + (fields >> 12) % 3; i < n; ++i) {
      artists.push_back("a" + letters_from(file, state, 11));
    }
    tags.artists = artists;
  }
  if (fields & 128)
    tags.album_artists = std::vector<std::string>{"b" + letters_from(file, state, 11)};
  if (fields & 256) {
    const std::string bytes = "cover" + letters_from(file, state, 11);
    tags.image = AudioImage{std::vector<uint8_t>(bytes.begin(), bytes.end()),
                            ApiAudioImageType::CoverFront, std::nullopt, std::nullopt};
  }
  return tags;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  const uint64_t seed = fnv1a(file);

  auto result = read_input(file, {});
  if (!result) return 0;
  const TagFormat primary_format = primary_tag_format(result->file_type);
  NativeTag* primary = primary_tag(*result);
  if (!primary) return 0;
  const bool stores_pictures = primary->accepts_pictures();
  const AudioTags record = record_from(seed, file);
  apply_audio_tags(record, *primary);

  auto saved = save_both_ways(*result, file);
  if (!saved) return 0;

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
  const AudioTags back = fields_of(reread->find(primary_format));

  require_fields_read_back(record, back);
  if (record.genre) require(back.genre == record.genre, "the genre does not read back");
  if (record.album_artists) {
    require(back.album_artists == record.album_artists, "the album artists do not read back");
  }
  if (record.image && stores_pictures) {
    require(back.image && back.image->data == record.image->data, "the cover does not read back");
  }
  return 0;
}
