// AIFF and AIFF-C: the FORM chunks, an ID3v2 tag in an "ID3 " chunk, the text chunks.
#pragma once

#include "engine/aiff/aiff_common.h"
#include "engine/io/byte_stream.h"
#include "engine/read_options.h"
#include "engine/read_result.h"
#include "engine/riff/iff_chunks.h"

namespace tagsmith::engine {

// A read AIFF file with the layout a writer needs to rewrite its chunks.
struct AiffScan {
  ReadResult result;
  IffForm form;  // every chunk header, in file order
  AiffVariant variant = AiffVariant::Aiff;
  AiffCommon common;
};

// Walks the chunks, checks the COMM chunk and reads the tag chunks (the first
// "ID3 " or "id3 " chunk, and every text chunk). The SSND payload is never read.
Result<AiffScan> scan_aiff_file(ByteStream& stream, const ReadOptions& options);

// Reads the file from the start of the stream: its tags, and enough of the
// audio structure to know the file is sound.
Result<ReadResult> read_aiff_file(ByteStream& stream, const ReadOptions& options);

}  // namespace tagsmith::engine
