/*
 * Maps file types and tag formats to display names, and file types to the tag formats they can
 * hold. file_type_carries builds on primary_tag_format, so its own switch lists only the
 * additional formats. The switches have no default, which lets a compiler warn about an enumerator
 * left out; the return after each one catches values outside the enum.
 */
#include "engine/file_type.h"

#include "engine/tag_format.h"

namespace tagsmith::engine {

// The views point to string literals, so they stay valid for the whole run.
std::string_view file_type_name(FileType type) noexcept {
  switch (type) {
    case FileType::Aac: return "Aac";
    case FileType::Aiff: return "Aiff";
    case FileType::Ape: return "Ape";
    case FileType::Flac: return "Flac";
    case FileType::Mpeg: return "Mpeg";
    case FileType::Mp4: return "Mp4";
    case FileType::Mpc: return "Mpc";
    case FileType::Opus: return "Opus";
    case FileType::Vorbis: return "Vorbis";
    case FileType::Speex: return "Speex";
    case FileType::Wav: return "Wav";
    case FileType::WavPack: return "WavPack";
  }
  return "Unknown";
}

std::string_view tag_format_name(TagFormat format) noexcept {
  switch (format) {
    case TagFormat::Id3v2: return "ID3v2";
    case TagFormat::Ape: return "APE";
    case TagFormat::VorbisComments: return "Vorbis comments";
    case TagFormat::Mp4Ilst: return "MP4 ilst";
    case TagFormat::Id3v1: return "ID3v1";
    case TagFormat::RiffInfo: return "RIFF INFO";
    case TagFormat::AiffText: return "AIFF text chunks";
  }
  return "Unknown";
}

// A new file type needs a case here, or it falls through to ID3v2.
TagFormat primary_tag_format(FileType type) noexcept {
  switch (type) {
    case FileType::Aac:
    case FileType::Aiff:
    case FileType::Mpeg:
    case FileType::Wav: return TagFormat::Id3v2;
    case FileType::Ape:
    case FileType::Mpc:
    case FileType::WavPack: return TagFormat::Ape;
    case FileType::Flac:
    case FileType::Opus:
    case FileType::Vorbis:
    case FileType::Speex: return TagFormat::VorbisComments;
    case FileType::Mp4: return TagFormat::Mp4Ilst;
  }
  return TagFormat::Id3v2;
}

// For Mpeg, ID3v2 is accepted by the first line, APE and ID3v1 by the switch, and Vorbis comments
// are refused.
bool file_type_carries(FileType type, TagFormat format) noexcept {
  if (format == primary_tag_format(type)) return true;
  switch (type) {
    case FileType::Mpeg: return format == TagFormat::Ape || format == TagFormat::Id3v1;
    case FileType::Aac: return format == TagFormat::Id3v1;
    // A leading ID3v2 tag, which other taggers put there.
    case FileType::Ape:
    case FileType::Mpc:
    case FileType::WavPack: return format == TagFormat::Id3v1 || format == TagFormat::Id3v2;
    case FileType::Flac: return format == TagFormat::Id3v2;
    case FileType::Wav: return format == TagFormat::RiffInfo;
    case FileType::Aiff: return format == TagFormat::AiffText;
    case FileType::Opus:
    case FileType::Vorbis:
    case FileType::Speex:
    // These four hold their primary format alone, which has already been accepted above, so
    // whatever reaches this point is refused.
    case FileType::Mp4: return false;
  }
  return false;
}

}  // namespace tagsmith::engine
