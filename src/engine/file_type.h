// The twelve audio file types the engine recognises.
#pragma once

#include <string_view>

namespace tagsmith::engine {

enum class FileType {
  Aac,
  Aiff,
  Ape,
  Flac,
  Mpeg,
  Mp4,
  Mpc,
  Opus,
  Vorbis,
  Speex,
  Wav,
  WavPack,
};

// The name used when an error text is attached to a file type ("Mpeg: ...").
std::string_view file_type_name(FileType type) noexcept;

}  // namespace tagsmith::engine
