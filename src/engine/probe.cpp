#include "engine/probe.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "engine/aac/adts_header.h"
#include "engine/id3v2/id3v2_header.h"
#include "engine/id3v2/leading_tags.h"
#include "engine/io/stream_read.h"
#include "engine/mpeg/frame_sync.h"
#include "engine/mpeg/mpeg_frame_header.h"

namespace tagsmith::engine {
namespace {

constexpr size_t kHeadSize = 36;
constexpr std::string_view kOggCapture = "OggS";

bool has_at(std::span<const uint8_t> bytes, size_t offset, std::string_view signature) noexcept {
  return bytes.size() >= offset + signature.size() &&
         std::memcmp(bytes.data() + offset, signature.data(), signature.size()) == 0;
}

// The codec of an Ogg stream, from the first packet of its first page.
std::optional<FileType> ogg_codec(std::span<const uint8_t> head) noexcept {
  if (head.size() < 27) return std::nullopt;
  const size_t data = 27 + size_t{head[26]};
  if (has_at(head, data, "\x01vorbis")) return FileType::Vorbis;
  if (has_at(head, data, "OpusHead")) return FileType::Opus;
  if (has_at(head, data, "Speex   ")) return FileType::Speex;
  return std::nullopt;
}

std::optional<FileType> signature_at_start(std::span<const uint8_t> head) noexcept {
  if (has_at(head, 0, "MAC ")) return FileType::Ape;
  if (has_at(head, 0, "fLaC")) return FileType::Flac;
  if (has_at(head, 0, "MPCK") || has_at(head, 0, "MP+")) return FileType::Mpc;
  if (has_at(head, 0, "wvpk")) return FileType::WavPack;
  if (has_at(head, 0, "RIFF") && has_at(head, 8, "WAVE")) return FileType::Wav;
  // RF64 and BW64 say where their sizes are: in the ds64 chunk, always first.
  if ((has_at(head, 0, "RF64") || has_at(head, 0, "BW64")) && has_at(head, 8, "WAVEds64")) {
    return FileType::Wav;
  }
  if (has_at(head, 0, "FORM") && (has_at(head, 8, "AIFF") || has_at(head, 8, "AIFC"))) {
    return FileType::Aiff;
  }
  if (has_at(head, 4, "ftyp")) return FileType::Mp4;
  return std::nullopt;
}

// The types a leading ID3v2 tag may precede, by the same signatures as at
// the start: a save that adds or removes the tag must not change the type.
std::optional<FileType> signature_after_id3v2(std::span<const uint8_t> bytes) noexcept {
  if (has_at(bytes, 0, "MAC ")) return FileType::Ape;
  if (has_at(bytes, 0, "fLaC")) return FileType::Flac;
  if (has_at(bytes, 0, "MPCK") || has_at(bytes, 0, "MP+")) return FileType::Mpc;
  if (has_at(bytes, 0, "wvpk")) return FileType::WavPack;
  return std::nullopt;
}

// The first offset within max_junk bytes of `from` where an ADTS or MPEG
// audio frame header starts a stream by the frame-sync rule (frame_sync.h),
// and its type.
Result<std::optional<FileType>> search_frame_sync(ByteStream& stream, uint64_t from,
                                                  uint32_t max_junk) {
  constexpr size_t kLongestHeader =
      std::max(AdtsFrameKind::kHeaderSize, MpegFrameKind::kHeaderSize);
  auto search = start_frame_sync_search(stream, from, max_junk, kLongestHeader);
  if (!search) return unexpected(std::move(search).error());
  const size_t window_size = search->window().bytes().size();
  for (size_t i = 0; i + MpegFrameKind::kHeaderSize <= window_size && i <= max_junk; ++i) {
    auto adts = confirmed_header_at<AdtsFrameKind>(*search, from + i);
    if (!adts) return unexpected(std::move(adts).error());
    if (*adts) return std::optional<FileType>(FileType::Aac);
    auto mpeg = confirmed_header_at<MpegFrameKind>(*search, from + i);
    if (!mpeg) return unexpected(std::move(mpeg).error());
    if (*mpeg) return std::optional<FileType>(FileType::Mpeg);
  }
  return std::optional<FileType>{};
}

Result<std::optional<FileType>> probe_from_start(ByteStream& stream, uint64_t start,
                                                 uint32_t max_junk) {
  std::array<uint8_t, kHeadSize> buffer{};
  auto n = read_up_to(stream, buffer);
  if (!n) return unexpected(std::move(n).error());
  const std::span<const uint8_t> head(buffer.data(), *n);

  if (auto header = parse_id3v2_header(head)) {
    // Tags repeated behind the first are passed over as the readers pass
    // over them (a save removes them with the first), and the type behind
    // must be the same either way.
    uint64_t behind = start + header->total_size();
    // The readers read this tag whole first: a stream over a file reads it
    // now, with the bytes behind it that the look below needs.
    if (auto moved = stream.seek(start); !moved) return unexpected(std::move(moved).error());
    stream.prefetch(header->total_size());
    // Enough for a tag header and for every signature of signature_at_start.
    std::array<uint8_t, 16> next{};
    size_t got = 0;
    for (int tags = 1;; ++tags) {
      if (auto moved = stream.seek(behind); !moved) return unexpected(std::move(moved).error());
      auto read = read_up_to(stream, next);
      if (!read) return unexpected(std::move(read).error());
      got = *read;
      const auto repeated = parse_id3v2_header(std::span<const uint8_t>(next.data(), got));
      if (!repeated || tags == kMaxLeadingId3v2Tags) break;
      behind += repeated->total_size();
    }
    const std::span<const uint8_t> behind_tags(next.data(), got);
    if (auto type = signature_after_id3v2(behind_tags)) return type;
    // Another container behind the tags (an MP4, a WAV, an Ogg stream) is no
    // MPEG stream, whatever frame sync its data may hold by chance: a save
    // that removed the tag would leave a file of another type.
    if (signature_at_start(behind_tags) || has_at(behind_tags, 0, kOggCapture)) {
      return std::optional<FileType>{};
    }
    return search_frame_sync(stream, behind, max_junk);
  }
  // An Ogg stream is never MPEG audio or AAC, whatever codec it carries:
  // one that is not ours has no type, rather than a false frame sync found
  // in its pages.
  if (has_at(head, 0, kOggCapture)) return ogg_codec(head);
  if (auto type = signature_at_start(head)) return type;
  return search_frame_sync(stream, start, max_junk);
}

}  // namespace

Result<std::optional<FileType>> probe(ByteStream& stream, uint32_t max_junk_bytes) {
  const uint64_t start = stream.position();
  auto found = probe_from_start(stream, start, max_junk_bytes);
  if (auto restored = stream.seek(start); !restored) return unexpected(std::move(restored).error());
  return found;
}

}  // namespace tagsmith::engine
