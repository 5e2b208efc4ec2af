// Saving the files whose tags sit in byte ranges of their own (MPEG audio,
// ADTS, WAV, AIFF, Monkey's Audio, Musepack, WavPack): read the input, edit
// the primary tag through its write side with values derived from the input,
// save into new bytes and in place, and read the result again. Beyond a crash
// or a sanitizer report, these are bugs (the target traps on them):
// The primary tag is edited through its own write side, or replaced by a
// stand-in that renders a minimal tag (see TitleOnlyTag).
// - the two forms of a save disagree, or a failed in-place save wrote data;
// - a successful save does not read back as its file type, or loses the
//   title the edit set;
// - a splice touches the audio, or the audio does not come through a save
//   byte for byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/empty_tag.h"
#include "engine/framed/framed_layout.h"
#include "engine/id3v2/id3v2_header.h"
#include "engine/io/byte_writer.h"
#include "engine/riff/iff_rewrite.h"
#include "save_harness.h"

using namespace tagsmith::engine;
using namespace tagsmith::fuzz;

namespace {

// The ranges a save must carry over unchanged: the audio of a framed file,
// every chunk but the ID3 chunks of a WAV or AIFF file (ds64 without the
// form size it holds).
std::vector<ByteRange> audio_ranges(const ReadResult& result, uint64_t size) {
  if (const auto* framed = dynamic_cast<const FramedLayout*>(result.layout.get())) {
    return {framed->ranges().audio()};
  }
  std::vector<ByteRange> ranges;
  if (const auto* iff = dynamic_cast<const IffFormLayout*>(result.layout.get())) {
    for (const IffChunk& chunk : iff->form().chunks) {
      const std::string_view id = chunk_id_text(chunk.id);
      if (id == "ID3 " || id == "id3 ") continue;
      const uint64_t end = std::min<uint64_t>(chunk.end(), size);
      const auto form_size = iff->form().large_size_field;
      if (form_size && *form_size > chunk.offset && *form_size + 8 <= end) {
        // RF64 and BW64 keep the form size, which a save rewrites, in ds64.
        ranges.push_back({chunk.offset, *form_size - chunk.offset});
        ranges.push_back({*form_size + 8, end - *form_size - 8});
        continue;
      }
      ranges.push_back({chunk.offset, end - chunk.offset});
    }
  }
  return ranges;
}

// Where an old offset that no splice covers lands in the new content.
uint64_t moved(const EditPlan& plan, uint64_t offset) {
  uint64_t shifted = offset;
  for (const Splice& splice : plan.splices) {
    if (splice.range.end() > offset) break;
    shifted = shifted - splice.range.length + splice.bytes.size();
  }
  return shifted;
}

// A primary tag holding one title, rendered here from the published
// layouts (an ID3v2.4 tag with a TIT2 frame and a little padding, an APEv2
// tag with a "Title" item), or as no bytes without a title: it drives the
// container saves whatever the state of the tag formats' own renderers.
class TitleOnlyTag final : public NativeTag {
 public:
  TitleOnlyTag(TagFormat format, std::string title, size_t padding)
      : format_(format), title_(std::move(title)), padding_(padding) {}

  TagFormat format() const noexcept override { return format_; }
  GenericTag to_generic() const override {
    return {format_, {text_item(ItemKey::TrackTitle, title_)}, {}};
  }
  bool is_empty() const noexcept override { return title_.empty(); }
  Result<std::vector<uint8_t>> render(const WriteOptions&) const override {
    if (title_.empty()) return std::vector<uint8_t>{};
    ByteWriter out;
    if (format_ == TagFormat::Ape) {
      const auto items_size = static_cast<uint32_t>(4 + 4 + 6 + title_.size());
      ape_block(out, items_size + 32, (1u << 31) | (1u << 29));
      out.u32le(static_cast<uint32_t>(title_.size()));
      out.u32le(0);
      out.chars("Title");
      out.u8(0);
      out.chars(title_);
      ape_block(out, items_size + 32, 1u << 31);
    } else {
      const size_t frame_size = 10 + 1 + title_.size();
      out.chars("ID3");
      out.u8(4);
      out.u8(0);
      out.u8(0);
      synchsafe(out, static_cast<uint32_t>(frame_size + padding_));
      out.chars("TIT2");
      synchsafe(out, static_cast<uint32_t>(1 + title_.size()));
      out.u16be(0);
      out.u8(3);  // UTF-8
      out.chars(title_);
      out.zeros(padding_);
    }
    return std::move(out).take();
  }

 private:
  static void synchsafe(ByteWriter& out, uint32_t value) {
    for (int shift = 21; shift >= 0; shift -= 7)
      out.u8(static_cast<uint8_t>((value >> shift) & 0x7F));
  }
  static void ape_block(ByteWriter& out, uint32_t size, uint32_t flags) {
    out.chars("APETAGEX");
    out.u32le(2000);
    out.u32le(size);
    out.u32le(1);
    out.u32le(flags);
    out.zeros(8);
  }

  TagFormat format_;
  std::string title_;
  size_t padding_;
};

// Edits the primary tag (or replaces it by an empty one, or by a stand-in)
// as the input says; gives the title set, if one was.
std::optional<std::string> edit(ReadResult& result, std::span<const uint8_t> input) {
  const TagFormat primary = primary_tag_format(result.file_type);
  const uint64_t seed = fnv1a(input);
  if (seed & 0x200) {
    uint64_t text_seed = seed >> 8;
    std::string title = letters_from(input, text_seed, 40);
    result.insert(std::make_unique<TitleOnlyTag>(primary, title, (seed >> 40) % 5));
    if (title.empty()) return std::nullopt;
    return title;
  }
  if ((seed & 0x7) == 0 || !result.find(primary)) {
    if (auto empty = make_empty_tag(primary)) result.insert(std::move(empty));
  }
  NativeTag* tag = result.find(primary);
  if (!tag) return std::nullopt;
  std::optional<std::string> title;
  if (seed & 0x8) {
    uint64_t text_seed = seed >> 8;
    title = letters_from(input, text_seed, 40);
    tag->insert_item(text_item(ItemKey::TrackTitle, *title));
    if (!tag->accepts(ItemKey::TrackTitle)) title.reset();
  }
  if (seed & 0x10) {
    uint64_t text_seed = seed >> 16;
    tag->append_item(text_item(ItemKey::TrackArtist, letters_from(input, text_seed, 40)));
  }
  if (seed & 0x20) tag->remove_items(ItemKey::Comment);
  if (seed & 0x40) tag->remove_pictures([](uint32_t code) { return code == 3; });
  if (seed & 0x80) {
    Picture picture;
    picture.type_code = static_cast<uint32_t>((seed >> 24) % 21);
    picture.mime = MimeType::known(MimeType::Kind::Png);
    picture.data = SharedBytes::copy_of(std::span(input).first(std::min<size_t>(input.size(), 64)));
    tag->add_picture(std::move(picture), (seed & 0x100) ? PicturePlace::First : PicturePlace::Last);
  }
  return title;
}

// Whether the audio of a Monkey's Audio, Musepack or WavPack file reads
// only together with its tags: the readers of these types check their
// headers against the whole data, tags included, so damaged headers that
// reach into the tags can stop reading once a save shrinks them. Those
// files are known not to read back; every other file must.
bool audio_needs_its_tags(const ReadResult& result, std::span<const uint8_t> input) {
  if (result.file_type != FileType::Ape && result.file_type != FileType::Mpc &&
      result.file_type != FileType::WavPack) {
    return false;
  }
  const auto* framed = dynamic_cast<const FramedLayout*>(result.layout.get());
  if (!framed) return false;
  const ByteRange audio = framed->ranges().audio();
  SpanStream alone(input.subspan(audio.offset, audio.length));
  return !read(alone, result.file_type).has_value();
}

// The type the probe gives the audio of a framed file (and what follows
// it) with the leading tags a save leaves: none, or one ID3v2 tag. The probe
// looks only behind the first of several leading tags, and for fewer
// signatures behind a tag than at the start of the data, so a save that
// adds, drops or removes leading tags can change the type; the saved data
// must then be what the probe makes of those bytes.
std::optional<FileType> framed_type(const ReadResult& result, std::span<const uint8_t> input,
                                    bool with_tag) {
  const auto* framed = dynamic_cast<const FramedLayout*>(result.layout.get());
  if (!framed) return result.file_type;
  const std::span<const uint8_t> rest = input.subspan(framed->ranges().audio().offset);
  std::vector<uint8_t> bytes;
  if (with_tag) bytes = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0};
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  SpanStream stream(bytes);
  auto type = probe(stream);
  return type ? *type : std::nullopt;
}

bool has_title(const ReadResult& result, const std::string& title) {
  const NativeTag* tag = result.find(primary_tag_format(result.file_type));
  if (!tag) return false;
  for (const TagItem& item : tag->to_generic().items) {
    if (item.key == ItemKey::TrackTitle && item.text() && *item.text() == title) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  auto result = read_input(input, {FileType::Mpeg, FileType::Aac, FileType::Wav, FileType::Aiff,
                                   FileType::Ape, FileType::Mpc, FileType::WavPack});
  if (!result) return 0;
  require(result->layout != nullptr, "a read without a layout");
  const std::vector<ByteRange> audio = audio_ranges(*result, size);
  const std::optional<std::string> title = edit(*result, input);

  SpanStream source(input);
  auto plan = plan_save(*result, source);
  auto saved = save_both_ways(*result, input);
  require(plan.has_value() == saved.has_value(), "planning and saving disagree");
  if (!saved) return 0;

  for (const ByteRange& range : audio) {
    for (const Splice& splice : plan->splices) {
      const bool overlaps =
          splice.range.empty()
              ? splice.range.offset > range.offset && splice.range.offset < range.end()
              : splice.range.offset < range.end() && range.offset < splice.range.end();
      require(!overlaps, "a splice touches the audio");
    }
    const uint64_t at = moved(*plan, range.offset);
    require(at + range.length <= saved->size(), "the audio ends past the saved data");
    require(std::equal(input.begin() + static_cast<ptrdiff_t>(range.offset),
                       input.begin() + static_cast<ptrdiff_t>(range.end()),
                       saved->begin() + static_cast<ptrdiff_t>(at)),
            "the audio changed");
  }

  SpanStream again_source(*saved);
  auto again_type = probe(again_source);
  require(again_type.has_value(), "probing the saved data fails");
  if (*again_type != std::optional<FileType>(result->file_type)) {
    const bool leading_tag = parse_id3v2_header(std::span<const uint8_t>(*saved)).has_value();
    require(*again_type == framed_type(*result, input, leading_tag),
            "a saved file changes its type");
    return 0;
  }
  auto again = read(again_source, result->file_type);
  if (!again && audio_needs_its_tags(*result, input)) return 0;
  if (!again) std::fprintf(stderr, "fuzz_save: %s\n", again.error().text().c_str());
  require(again.has_value(), "a saved file does not read back");
  if (title) require(has_title(*again, *title), "the title set does not read back");
  return 0;
}
