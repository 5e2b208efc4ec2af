/*
 * Rewinds the stream and hands it to the one reader that matches the given type, passing the
 * options on unchanged and returning that reader's result or error as it is. The content is not
 * probed here, so the caller must already know the type.
 */
#include "engine/read.h"

#include "engine/aac/aac_file.h"
#include "engine/aiff/aiff_file.h"
#include "engine/flac/flac_file.h"
#include "engine/mac/mac_file.h"
#include "engine/mp4/mp4_file.h"
#include "engine/mpeg/mpeg_file.h"
#include "engine/musepack/musepack_file.h"
#include "engine/ogg/ogg_file.h"
#include "engine/riff/wav_file.h"
#include "engine/wavpack/wavpack_file.h"

namespace tagsmith::engine {

Result<ReadResult> read(ByteStream& stream, FileType type, const ReadOptions& options) {
  // Lets the caller pass a stream at any position; a failed seek ends the read before a reader is
  // chosen.
  if (auto rewound = stream.seek(0); !rewound) return unexpected(std::move(rewound).error());
  switch (type) {
    case FileType::Aac: return read_aac_file(stream, options);
    case FileType::Aiff: return read_aiff_file(stream, options);
    case FileType::Ape: return read_monkeys_audio_file(stream, options);
    case FileType::Flac: return read_flac_file(stream, options);
    case FileType::Mpeg: return read_mpeg_file(stream, options);
    case FileType::Mp4: return read_mp4_file(stream, options);
    case FileType::Mpc: return read_musepack_file(stream, options);
    case FileType::Opus: return read_opus_file(stream, options);
    case FileType::Vorbis: return read_ogg_vorbis_file(stream, options);
    case FileType::Speex: return read_speex_file(stream, options);
    case FileType::Wav: return read_wav_file(stream, options);
    case FileType::WavPack: return read_wavpack_file(stream, options);
  }
  // Reached only when `type` holds a value that matches none of the cases.
  return unexpected(Error::unknown_format());
}

}  // namespace tagsmith::engine
