// A write and its read-back, every file type: read the input, merge a record
// derived from the input into the primary tag (created when the file has
// none), save into new bytes and in place, and read the result again. Beyond
// a crash or a sanitizer report, these are bugs (the target traps on them):
// - the two forms of a save disagree (save_both_ways);
// - the save's size is not the one its plan gives;
// - a byte outside the plan's splices is not the byte it was: the audio and
//   everything else the save keeps are copied, never rewritten;
// - a field the record set does not read back: the texts, the year and the
//   track number as written, the disc, the track count and the pictures as
//   the edited tag holds them (what the format can store of them).
//
// The input is the file; a hash of it chooses the record, which also sets
// the disc and several pictures of distinct types.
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

AudioImage picture_from(std::string bytes, ApiAudioImageType type,
                        std::optional<std::string> description) {
  return AudioImage{std::vector<uint8_t>(bytes.begin(), bytes.end()), type, std::nullopt,
                    std::move(description)};
}

AudioTags record_from(uint64_t seed, std::span<const uint8_t> file) {
  AudioTags tags;
  const uint64_t fields = seed;
  uint64_t state = seed ^ 0x2545f4914f6cdd1dull;
  const auto number = [&state](uint32_t from, uint32_t count) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return from + static_cast<uint32_t>((state >> 33) % count);
  };
  if (fields & 1) tags.title = letters_from(file, state, 15);
  if (fields & 2) tags.artists = std::vector<std::string>{"a" + letters_from(file, state, 9)};
  if (fields & 4) tags.album = letters_from(file, state, 15);
  if (fields & 8) tags.year = number(1000, 9000);
  if (fields & 16) {
    const bool with_count = fields & (1u << 10);
    tags.track = ApiPosition{number(1, 99),
                             with_count ? std::optional<uint32_t>(number(100, 99)) : std::nullopt};
  }
  if (fields & 32) {
    const bool with_count = fields & (1u << 11);
    tags.disc = ApiPosition{number(1, 9),
                            with_count ? std::optional<uint32_t>(number(10, 9)) : std::nullopt};
  }
  if (fields & 64) tags.comment = letters_from(file, state, 15);
  if (fields & 128) {
    // One to three pictures of distinct types, the front cover among them
    // when bit 13 is set; their bytes differ, so each is recognisable.
    std::vector<AudioImage> images;
    const ApiAudioImageType types[] = {ApiAudioImageType::CoverFront, ApiAudioImageType::CoverBack,
                                       ApiAudioImageType::Artist};
    const size_t first = (fields & (1u << 13)) ? 0 : 1;
    const size_t count = 1 + (fields >> 14) % 3;
    for (size_t i = first; i < first + count && i < 3; ++i) {
      const std::string description = letters_from(file, state, 5);
      images.push_back(picture_from(
          "picture" + std::to_string(i) + letters_from(file, state, 20), types[i],
          description.empty() ? std::nullopt : std::optional<std::string>(description)));
    }
    tags.all_images = std::move(images);
  }
  return tags;
}

std::vector<std::vector<uint8_t>> picture_bytes(const AudioTags& tags) {
  std::vector<std::vector<uint8_t>> all;
  if (tags.all_images) {
    for (const AudioImage& image : *tags.all_images) {
      all.emplace_back(image.data.begin(), image.data.end());
    }
  }
  return all;
}

// Every range between the plan's splices is in the saved bytes unchanged,
// moved by what the splices before it added or removed.
void require_kept_ranges(const EditPlan& plan, std::span<const uint8_t> input,
                         std::span<const uint8_t> saved) {
  require(plan.source_size == input.size(), "the plan was made for another size");
  require(plan.result_size() == saved.size(), "the saved size is not the plan's");
  uint64_t from = 0;  // start of the kept range in the input
  uint64_t to = 0;    // and in the saved bytes
  const auto keep_until = [&](uint64_t end) {
    require(end >= from && end <= input.size(), "the plan's splices are out of order");
    const uint64_t length = end - from;
    require(to + length <= saved.size(), "a kept range runs past the saved bytes");
    require(std::equal(input.begin() + from, input.begin() + end, saved.begin() + to),
            "a byte the plan keeps changed");
    to += length;
  };
  for (const Splice& splice : plan.splices) {
    keep_until(splice.range.offset);
    require(to + splice.bytes.size() <= saved.size(), "a splice runs past the saved bytes");
    require(std::equal(splice.bytes.begin(), splice.bytes.end(), saved.begin() + to),
            "a splice's bytes are not where the plan puts them");
    to += splice.bytes.size();
    from = splice.range.end();
  }
  keep_until(input.size());
  require(to == saved.size(), "the saved bytes go on past the plan");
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
  const AudioTags record = record_from(seed, file);
  apply_audio_tags(record, *primary);
  // What the format keeps of the record: the edited tag's own view.
  const AudioTags held = fields_of(primary);

  SpanStream planned_from(file);
  auto plan = plan_save(*result, planned_from);
  auto saved = save_both_ways(*result, file);
  require(plan.has_value() == saved.has_value(), "the plan and the save disagree");
  if (!saved) return 0;
  require_kept_ranges(*plan, file, *saved);

  auto reread = read_again(*saved, result->file_type);
  require(reread.has_value(), "a saved file does not read back");
  const AudioTags back = fields_of(reread->find(primary_format));

  require_fields_read_back(record, back);
  if (record.track) {
    require(back.track == held.track, "the track count does not read back as held");
  }
  if (record.disc) require(back.disc == held.disc, "the disc does not read back as held");
  if (record.all_images) {
    require(picture_bytes(back) == picture_bytes(held), "the pictures do not read back as held");
  }
  return 0;
}
