// Audio formats.
#include "sniff/file_type_box.h"
#include "sniff/signatures.h"

namespace tagsmith::sniff {
namespace {

using namespace std::string_view_literals;

// An MPEG audio frame header: 11 sync bits, a defined version and layer,
// a bitrate index other than "bad" and a defined sampling rate.
bool mpeg_audio_frame(Bytes data) noexcept {
  if (data.size() < 3 || data[0] != 0xFF || (data[1] & 0xE0) != 0xE0) return false;
  const unsigned version = (data[1] >> 3) & 0x03;
  const unsigned layer = (data[1] >> 1) & 0x03;
  const unsigned bitrate = data[2] >> 4;
  const unsigned sampling = (data[2] >> 2) & 0x03;
  return version != 1 && layer != 0 && bitrate != 0x0F && sampling != 0x03;
}

}  // namespace

bool is_midi(Bytes data) noexcept {
  return starts_with(data, "MThd\0\0\0\x06"sv);
}

bool is_mp3(Bytes data) noexcept {
  // An ID3v2 tag (major version 2 to 4) or an MPEG audio frame.
  if (starts_with(data, "ID3") && data.size() >= 5) {
    return data[3] >= 2 && data[3] <= 4 && data[4] != 0xFF;
  }
  return mpeg_audio_frame(data);
}

bool is_m4a(Bytes data) noexcept {
  const auto box = file_type_box(data);
  if (!box) return false;
  for (std::string_view brand : {"M4A ", "M4B ", "M4P "}) {
    if (box->major_brand == brand) return true;
  }
  return false;
}

// An Ogg page whose first packet is an Opus identification header.
bool is_opus(Bytes data) noexcept {
  constexpr size_t kPageHeaderSize = 27;
  if (!is_ogg(data) || data.size() <= kPageHeaderSize) return false;
  const size_t segments = data[kPageHeaderSize - 1];
  return has_at(data, kPageHeaderSize + segments, "OpusHead");
}

bool is_ogg(Bytes data) noexcept {
  return starts_with(data, "OggS\0"sv);
}

bool is_flac(Bytes data) noexcept {
  return starts_with(data, "fLaC");
}

bool is_wav(Bytes data) noexcept {
  return starts_with(data, "RIFF") && has_at(data, 8, "WAVE");
}

// "#!AMR\n" and "#!AMR-WB\n" (and their multichannel forms).
bool is_amr(Bytes data) noexcept {
  return starts_with(data, "#!AMR");
}

// An ADTS frame header (sync, then layer 0) or an ADIF header.
bool is_aac(Bytes data) noexcept {
  if (data.size() >= 2 && data[0] == 0xFF && (data[1] & 0xF6) == 0xF0) return true;
  return starts_with(data, "ADIF");
}

bool is_aiff(Bytes data) noexcept {
  return starts_with(data, "FORM") && (has_at(data, 8, "AIFF") || has_at(data, 8, "AIFC"));
}

// The DSD chunk, whose size is always 28.
bool is_dsf(Bytes data) noexcept {
  return starts_with(data, "DSD \x1C\0\0\0\0\0\0\0"sv);
}

bool is_ape(Bytes data) noexcept {
  return starts_with(data, "MAC ");
}

}  // namespace tagsmith::sniff
