/*
 * Scans a WAV stream in a fixed order: the chunk walk, the check for a WAVE form, the format
 * fields and then, if the options ask for them, the tag chunks. The first failure ends the scan
 * and is returned. Each reader seeks to its own chunk's payload first, so none relies on where the
 * one before left the stream. The walked form serves both the tag readers and the layout that
 * plans a later save.
 */
#include "engine/riff/wav_file.h"

#include <algorithm>
#include <array>

#include "engine/id3v2/id3v2_tag.h"
#include "engine/io/stream_read.h"
#include "engine/riff/iff_rewrite.h"
#include "engine/riff/riff_info_tag.h"

namespace tagsmith::engine {
namespace {

constexpr IffLayout kWavLayout{"RIFF", SizeOrder::LittleEndian, FileType::Wav, 4096, "data"};

Result<std::vector<uint8_t>> read_payload(ByteStream& stream, const IffChunk& chunk,
                                          uint64_t skip = 0) {
  // The skip must not exceed the chunk size, or the unsigned subtraction below wraps to a huge
  // length. The one caller that skips 4 bytes has already had a list type from read_list_type,
  // which needs at least 4.
  if (auto moved = stream.seek(chunk.payload_offset() + skip); !moved) {
    return unexpected(std::move(moved).error());
  }
  return read_vector(stream, chunk.size - skip);
}

Result<WavFormat> read_format(ByteStream& stream, const IffForm& form) {
  const IffChunk* chunk = form.first("fmt ");
  if (!chunk) return unexpected(Error::bad_data(FileType::Wav, "missing the \"fmt \" chunk"));
  std::array<uint8_t, WavFormat::kMinSize> bytes{};
  if (auto moved = stream.seek(chunk->payload_offset()); !moved) {
    return unexpected(std::move(moved).error());
  }
  // A chunk shorter than 16 bytes is read only to its own end, so parse_wav_format refuses it for
  // its length instead of seeing bytes of the next chunk. A 40-byte chunk gives just its first 16.
  const auto wanted = std::span<uint8_t>(bytes).first(std::min<size_t>(bytes.size(), chunk->size));
  if (auto read = read_exact(stream, wanted); !read) return unexpected(std::move(read).error());
  auto format = parse_wav_format(wanted);
  if (!format) return unexpected(Error::bad_data(FileType::Wav, "invalid \"fmt \" chunk"));
  return *format;
}

// The list type of a "LIST" chunk ("INFO", "adtl", ...), if it has one.
Result<std::optional<ChunkId>> read_list_type(ByteStream& stream, const IffChunk& chunk) {
  // Too short to hold a type: this is not an error, and the caller passes over the chunk.
  if (chunk.size < 4) return std::optional<ChunkId>{};
  if (auto moved = stream.seek(chunk.payload_offset()); !moved) {
    return unexpected(std::move(moved).error());
  }
  std::array<uint8_t, 4> bytes{};
  if (auto read = read_exact(stream, bytes); !read) return unexpected(std::move(read).error());
  ChunkId type{};
  std::copy(bytes.begin(), bytes.end(), type.begin());
  return std::optional<ChunkId>(type);
}

bool is_id3v2_chunk(const IffChunk& chunk) noexcept {
  const std::string_view id = chunk_id_text(chunk.id);
  return id == "ID3 " || id == "id3 ";
}

// Reads the first ID3v2 chunk and the first LIST INFO chunk, in chunk order.
Result<void> read_tag_chunks(ByteStream& stream, const IffForm& form, const ReadOptions& options,
                             ReadResult& result) {
  bool have_id3v2 = false;
  bool have_info = false;
  for (const IffChunk& chunk : form.chunks) {
    if (!have_id3v2 && is_id3v2_chunk(chunk)) {
      auto payload = read_payload(stream, chunk);
      if (!payload) return unexpected(std::move(payload).error());
      auto tag = parse_id3v2_tag(*payload, options);
      if (!tag) return unexpected(std::move(tag).error());
      result.tags.push_back(std::move(*tag));
      have_id3v2 = true;
    } else if (!have_info && chunk_id_text(chunk.id) == "LIST") {
      auto type = read_list_type(stream, chunk);
      if (!type) return unexpected(std::move(type).error());
      // The flag stays unset here, so an "adtl" list that comes first does not keep a later INFO
      // list from being read.
      if (!*type || chunk_id_text(**type) != "INFO") continue;
      // Leaves out the type just read: a LIST chunk of 26 bytes hands 22 to the parser.
      auto payload = read_payload(stream, chunk, 4);
      if (!payload) return unexpected(std::move(payload).error());
      auto tag = RiffInfoTag::parse(*payload, options);
      if (!tag) return unexpected(std::move(tag).error());
      result.tags.push_back(std::move(*tag));
      have_info = true;
    }
  }
  return {};
}

}  // namespace

Result<WavScan> scan_wav_file(ByteStream& stream, const ReadOptions& options) {
  auto form = walk_iff_form(stream, kWavLayout);
  if (!form) return unexpected(std::move(form).error());
  if (chunk_id_text(form->form_type) != "WAVE") {
    return unexpected(Error::bad_data(FileType::Wav, "not a WAVE form"));
  }
  auto format = read_format(stream, *form);
  if (!format) return unexpected(std::move(format).error());

  WavScan scan;
  scan.result.file_type = FileType::Wav;
  scan.format = *format;
  if (options.read_tags) {
    if (auto read = read_tag_chunks(stream, *form, options, scan.result); !read) {
      return unexpected(std::move(read).error());
    }
  }
  // The layout takes its copy of the form before the next line moves the form away.
  scan.result.layout = std::make_unique<IffFormLayout>(kWavLayout, *form);
  scan.form = std::move(*form);
  return scan;
}

Result<ReadResult> read_wav_file(ByteStream& stream, const ReadOptions& options) {
  auto scan = scan_wav_file(stream, options);
  if (!scan) return unexpected(std::move(scan).error());
  return std::move(scan->result);
}

}  // namespace tagsmith::engine
