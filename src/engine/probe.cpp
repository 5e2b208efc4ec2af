#include "engine/probe.h"

#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/id3v2/id3v2_header.h"
#include "engine/id3v2/leading_tags.h"
#include "engine/io/stream_read.h"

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
  return std::nullopt;
}

// An ADTS header needs 7 bytes: 12-bit sync, layer 00, a sampling-frequency
// index below 13 and a frame at least as long as its header.
bool is_adts_header(std::span<const uint8_t> b) noexcept {
  if (b.size() < 7 || b[0] != 0xFF || (b[1] & 0xF6) != 0xF0) return false;
  const unsigned sampling_index = (b[2] >> 2) & 0xF;
  const unsigned frame_length = ((b[3] & 0x3u) << 11) | (unsigned{b[4]} << 3) | (b[5] >> 5);
  return sampling_index < 13 && frame_length >= 7;
}

// An MPEG audio frame header: 11-bit sync and no reserved field value.
bool is_mpeg_header(std::span<const uint8_t> b) noexcept {
  if (b.size() < 4 || b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return false;
  const unsigned version = (b[1] >> 3) & 0x3;
  const unsigned layer = (b[1] >> 1) & 0x3;
  const unsigned bitrate = b[2] >> 4;
  const unsigned sample_rate = (b[2] >> 2) & 0x3;
  return version != 1 && layer != 0 && bitrate != 0xF && sample_rate != 0x3;
}

std::optional<FileType> frame_sync_type(std::span<const uint8_t> at) noexcept {
  if (is_adts_header(at)) return FileType::Aac;
  if (is_mpeg_header(at)) return FileType::Mpeg;
  return std::nullopt;
}

Result<std::optional<FileType>> search_frame_sync(ByteStream& stream, uint64_t from,
                                                  uint32_t max_junk) {
  if (auto moved = stream.seek(from); !moved) return unexpected(std::move(moved).error());
  // Room for a candidate at every offset up to max_junk, and its header.
  std::vector<uint8_t> window(size_t{max_junk} + 7);
  auto n = read_up_to(stream, window);
  if (!n) return unexpected(std::move(n).error());
  const std::span<const uint8_t> filled(window.data(), *n);
  for (size_t i = 0; i + 4 <= filled.size() && i <= max_junk; ++i) {
    if (auto type = frame_sync_type(filled.subspan(i))) return type;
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
    // over them: a save keeps only the first, and the type behind must be
    // the same either way.
    uint64_t behind = start + header->total_size();
    std::array<uint8_t, Id3v2Header::kSize> next{};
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
    if (auto type = signature_after_id3v2(std::span<const uint8_t>(next.data(), got))) {
      return type;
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
