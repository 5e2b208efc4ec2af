#include "engine/framed/framed_layout.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/id3v1/id3v1_tag.h"
#include "engine/io/stream_read.h"
#include "engine/tag_format.h"

namespace tagsmith::engine {
namespace {

// Where a tag of the format sits (or goes), or nullopt for a format these
// files never hold.
std::optional<ByteRange> place_of(const FramedRanges& ranges, TagFormat format) {
  switch (format) {
    case TagFormat::Id3v2: return ranges.leading_id3v2;
    case TagFormat::Ape: return ranges.ape;
    case TagFormat::Id3v1: return ranges.id3v1;
    default: return std::nullopt;
  }
}

Error unclear_audio_end(FileType file_type, std::string_view why) {
  return Error::encode_failed(file_type, std::string(kUnclearAudioEnd) + " (" + std::string(why) +
                                             "), so the tags cannot be saved");
}

// Whether the last 128 bytes of the audio start with "TAG": once nothing
// follows the audio, every reader takes them for an ID3v1 tag (and looks for
// an APE tag before them), so the audio would seem to end elsewhere.
Result<bool> audio_ends_like_id3v1(ByteStream& source, ByteRange audio) {
  constexpr uint64_t kId3v1Size = Id3v1Tag::kSize;
  if (audio.length < kId3v1Size) return false;
  std::array<uint8_t, 3> marker{};
  if (auto read = read_exact_at(source, audio.end() - kId3v1Size, marker); !read) {
    return unexpected(std::move(read).error());
  }
  return marker == std::array<uint8_t, 3>{'T', 'A', 'G'};
}

}  // namespace

Result<std::vector<Splice>> FramedLayout::splices_for(const SpliceRequest& request) const {
  if (!ranges_.ordered()) {
    return unexpected(Error::encode_failed(file_type_, "the tag positions are inconsistent"));
  }
  std::vector<Splice> splices;
  if (const NativeTag* primary = request.tags.primary) {
    if (const std::optional<ByteRange> place = place_of(ranges_, primary->format())) {
      const bool ape = primary->format() == TagFormat::Ape;
      if (ape && ranges_.ape_start_unclear) {
        return unexpected(
            unclear_audio_end(file_type_, "a damaged APE tag lies before the last one"));
      }
      auto bytes = primary->render(request.options);
      if (!bytes) return unexpected(std::move(bytes).error());
      if (ape && bytes->empty() && !place->empty() && ranges_.id3v1.empty()) {
        auto like_id3v1 = audio_ends_like_id3v1(request.source, ranges_.audio());
        if (!like_id3v1) return unexpected(std::move(like_id3v1).error());
        if (*like_id3v1) {
          return unexpected(unclear_audio_end(file_type_, "the audio would end like an ID3v1 tag"));
        }
      }
      if (!place->empty() || !bytes->empty()) splices.push_back({*place, std::move(*bytes)});
    }
  }
  for (TagFormat format : request.tags.removed) {
    const std::optional<ByteRange> place = place_of(ranges_, format);
    if (place && !place->empty()) splices.push_back({*place, {}});
  }
  // A secondary tag keeps its stored bytes, but for a leading ID3v2 tag
  // without frames, which goes. One the file did not hold has none, and is
  // not created.
  for (const NativeTag* tag : request.tags.secondary) {
    const std::optional<ByteRange> place = place_of(ranges_, tag->format());
    if (!place || place->empty()) {
      if (!tag->is_empty()) {
        return unexpected(
            Error::encode_failed(file_type_, "cannot add a tag of a secondary format"));
      }
    } else if (tag->format() == TagFormat::Id3v2 && tag->is_empty()) {
      splices.push_back({*place, {}});
    }
  }
  return splices;
}

Result<void> FramedLayout::check_source(ByteStream& source, FileType) const {
  if (check_) return check_(source);
  return {};
}

}  // namespace tagsmith::engine
