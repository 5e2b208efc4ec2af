#include "engine/musepack/musepack_file.h"

#include <array>

#include "engine/framed/framed_layout.h"
#include "engine/id3v2/id3v2_header.h"
#include "engine/id3v2/leading_tags.h"
#include "engine/io/stream_read.h"
#include "engine/musepack/musepack_sv7.h"
#include "engine/musepack/musepack_sv8.h"
#include "engine/trailing/trailing_tags.h"

namespace tagsmith::engine {
namespace {

struct StreamStart {
  uint64_t audio_start = 0;
  bool sv8 = false;
};

// Where the audio of the stream at `start` begins, once its header is known sound.
Result<StreamStart> read_stream_headers(ByteStream& stream, uint64_t start, uint64_t data_size,
                                        const ReadOptions& options) {
  std::array<uint8_t, 4> magic{};
  if (auto moved = stream.seek(start); !moved) return unexpected(std::move(moved).error());
  auto got = read_up_to(stream, magic);
  if (!got) return unexpected(std::move(got).error());
  const std::string_view signature(reinterpret_cast<const char*>(magic.data()), *got);
  if (signature == "MPCK") {
    auto sv8 = read_sv8_stream(stream, start, data_size, options.parsing_mode);
    if (!sv8) return unexpected(std::move(sv8).error());
    return StreamStart{sv8->audio_start, true};
  }
  if (signature.substr(0, 3) == "MP+") {
    auto sv7 = read_sv7_header(stream, start, data_size);
    if (!sv7) return unexpected(std::move(sv7).error());
    return StreamStart{start + Sv7Header::kSize, false};
  }
  return unexpected(Error::bad_data(FileType::Mpc, "missing \"MPCK\" or \"MP+\" signature"));
}

// Whether a save may put the trailing tags at `audio_end`: only where the
// SV8 packets end exactly there. Where a damaged packet size leaves that
// unclear, the save is refused rather than guess, so that no save changes
// what a decoder takes for the audio.
Result<void> check_sv8_save(ByteStream& source, uint64_t packets_start, uint64_t audio_end) {
  auto ends = check_sv8_packets_end_at(source, packets_start, audio_end);
  if (ends || ends.error().kind() != ErrorKind::BadData) return ends;
  // "Mpc: <damage>" as the detail of the refusal.
  std::string_view damage = ends.error().text();
  const std::string prefix = std::string(file_type_name(FileType::Mpc)) + ": ";
  if (damage.starts_with(prefix)) damage.remove_prefix(prefix.size());
  std::string reason(kUnclearAudioEnd);
  reason += " (";
  reason += damage;
  reason += "), so the tags cannot be saved";
  return unexpected(Error::encode_failed(FileType::Mpc, reason));
}

}  // namespace

Result<ReadResult> read_musepack_file(ByteStream& stream, const ReadOptions& options) {
  auto size = stream.size();
  if (!size) return unexpected(std::move(size).error());
  if (auto rewound = stream.seek(0); !rewound) return unexpected(std::move(rewound).error());
  auto leading = read_leading_id3v2(stream, 0, options);
  if (!leading) return unexpected(std::move(leading).error());
  auto audio_start = read_stream_headers(stream, leading->end, *size, options);
  if (!audio_start) return unexpected(std::move(audio_start).error());

  ReadResult result;
  result.file_type = FileType::Mpc;
  if (leading->tag) result.tags.push_back(std::move(leading->tag));
  if (!options.read_tags) return result;
  auto trailing = read_trailing_tags(stream, audio_start->audio_start, options);
  if (!trailing) return unexpected(std::move(trailing).error());
  // The headers must be sound without the tags' bytes too, or the file
  // would stop reading once a save shrinks them.
  if (auto checked = read_stream_headers(stream, leading->end, trailing->audio_end, options);
      !checked) {
    return unexpected(std::move(checked).error());
  }
  if (trailing->ape) result.tags.push_back(std::move(trailing->ape));
  if (trailing->id3v1) result.tags.push_back(std::move(trailing->id3v1));
  const FramedRanges ranges = framed_ranges(ByteRange{0, leading->end}, *trailing);
  if (audio_start->sv8) {
    // A save puts the APE tag where the packets end, which reading does
    // not walk to: the save checks it first.
    const uint64_t packets_start = audio_start->audio_start;
    const uint64_t audio_end = trailing->audio_end;
    result.layout = std::make_unique<FramedLayout>(
        FileType::Mpc, ranges, [packets_start, audio_end](ByteStream& source) {
          return check_sv8_save(source, packets_start, audio_end);
        });
    return result;
  }
  result.layout = std::make_unique<FramedLayout>(FileType::Mpc, ranges);
  return result;
}

}  // namespace tagsmith::engine
