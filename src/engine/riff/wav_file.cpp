/*
 * Reads a WAV stream into its format, its tags and the layout a later save works from. The form
 * header decides between the RF64 walk and the plain RIFF one, and the resulting chunk list then
 * drives the format check and the search for tags. An error in any step ends the scan, so a caller
 * gets a complete result or none.
 */
#include "engine/riff/wav_file.h"

#include <algorithm>
#include <array>

#include "engine/io/stream_read.h"
#include "engine/riff/id3v2_chunk.h"
#include "engine/riff/iff_rewrite.h"
#include "engine/riff/rf64_form.h"
#include "engine/riff/riff_info_tag.h"

namespace tagsmith::engine {
namespace {

constexpr IffLayout kWavLayout{"RIFF", SizeOrder::LittleEndian, FileType::Wav, 4096, "data"};

Result<WavFormat> read_format(ByteStream& stream, const IffForm& form) {
  const IffChunk* chunk = form.first("fmt ");
  if (!chunk) return unexpected(Error::bad_data(FileType::Wav, "missing the \"fmt \" chunk"));
  std::array<uint8_t, WavFormat::kMinSize> bytes{};
  auto stored = read_chunk_start(stream, *chunk, bytes);
  if (!stored) return unexpected(std::move(stored).error());
  auto format = parse_wav_format(*stored);
  if (!format) return unexpected(Error::bad_data(FileType::Wav, "invalid \"fmt \" chunk"));
  return *format;
}

// The list type of a "LIST" chunk ("INFO", "adtl", ...), if it has one.
Result<std::optional<ChunkId>> read_list_type(ByteStream& stream, const IffChunk& chunk) {
  // A list too small to hold a type yields no type rather than an error, and the caller passes
  // over it.
  if (chunk.size < 4) return std::optional<ChunkId>{};
  std::array<uint8_t, 4> bytes{};
  if (auto read = read_exact_at(stream, chunk.payload_offset(), bytes); !read) {
    return unexpected(std::move(read).error());
  }
  ChunkId type{};
  std::copy(bytes.begin(), bytes.end(), type.begin());
  return std::optional<ChunkId>(type);
}

// Reads the first ID3v2 chunk and the first LIST INFO chunk, in chunk order.
Result<void> read_tag_chunks(ByteStream& stream, const IffForm& form, const ReadOptions& options,
                             ReadResult& result) {
  // Each flag is set once its chunk has been read, so later chunks of that kind are skipped
  // unread.
  bool have_id3v2 = false;
  bool have_info = false;
  for (const IffChunk& chunk : form.chunks) {
    if (!have_id3v2 && is_id3v2_chunk(chunk)) {
      if (auto read = read_id3v2_chunk(stream, chunk, options, result); !read) return read;
      have_id3v2 = true;
    } else if (!have_info && chunk_id_text(chunk.id) == "LIST") {
      auto type = read_list_type(stream, chunk);
      if (!type) return unexpected(std::move(type).error());
      // A list of another type leaves have_info false, so an "adtl" list ahead of the INFO one
      // does not hide it.
      if (!*type || chunk_id_text(**type) != "INFO") continue;
      // The 4 leaves out the list type, because RiffInfoTag::parse expects the first subchunk at
      // the start.
      auto payload = read_chunk_payload(stream, chunk, 4);
      if (!payload) return unexpected(std::move(payload).error());
      auto tag = RiffInfoTag::parse(*payload, options);
      if (!tag) return unexpected(std::move(tag).error());
      result.tags.push_back(std::move(*tag));
      have_info = true;
    }
  }
  return {};
}

// The chunks of a RIFF form, or of an RF64 or BW64 one with its ds64 sizes.
Result<IffForm> walk_wav_form(ByteStream& stream) {
  std::array<uint8_t, 12> head{};
  if (auto moved = stream.seek(0); !moved) return unexpected(std::move(moved).error());
  auto got = read_up_to(stream, head);
  if (!got) return unexpected(std::move(got).error());
  // A stream shorter than 12 bytes fails this test and is left to walk_iff_form to judge.
  if (is_rf64_header(std::span<const uint8_t>(head.data(), *got))) {
    return walk_rf64_form(stream, kWavLayout);
  }
  return walk_iff_form(stream, kWavLayout);
}

}  // namespace

Result<WavScan> scan_wav_file(ByteStream& stream, const ReadOptions& options) {
  auto form = walk_wav_form(stream);
  if (!form) return unexpected(std::move(form).error());
  if (chunk_id_text(form->form_type) != "WAVE") {
    return unexpected(Error::bad_data(FileType::Wav, "not a WAVE form"));
  }
  // The format is read whether or not tags are wanted, so a file without a usable "fmt " chunk
  // fails under any options.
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
  // The layout takes its own copy of the form. This has to come before the next line, which moves
  // the form away.
  scan.result.layout = std::make_unique<IffFormLayout>(kWavLayout, *form);
  scan.form = std::move(*form);
  return scan;
}

Result<ReadResult> read_wav_file(ByteStream& stream, const ReadOptions& options) {
  auto scan = scan_wav_file(stream, options);
  if (!scan) return unexpected(std::move(scan).error());
  // The scan's form and format are dropped here, but the result can still be saved because its
  // layout holds a copy of the form.
  return std::move(scan->result);
}

}  // namespace tagsmith::engine
