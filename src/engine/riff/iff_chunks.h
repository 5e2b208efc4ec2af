// The chunk walk shared by RIFF (WAV) and IFF (AIFF, AIFF-C) files: a 12-byte
// form header (container id, 32-bit size, form type), then chunks of a
// four-character id, a 32-bit payload size, the payload, and a pad byte after
// an odd-sized payload. RIFF stores sizes little-endian, IFF big-endian.
//
// Only chunk headers are read; payloads are left to the caller, who seeks to
// the ones it needs. Kept header-only so that the AIFF reader shares it
// without linking the RIFF part.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/error.h"
#include "engine/io/byte_reader.h"
#include "engine/io/byte_stream.h"
#include "engine/io/stream_read.h"

namespace tagsmith::engine {

using ChunkId = std::array<char, 4>;

constexpr ChunkId make_chunk_id(std::string_view text) noexcept {
  ChunkId id{' ', ' ', ' ', ' '};
  for (size_t i = 0; i < id.size() && i < text.size(); ++i) id[i] = text[i];
  return id;
}

constexpr std::string_view chunk_id_text(const ChunkId& id) noexcept {
  return {id.data(), id.size()};
}

// Chunk ids are four printable ASCII characters (spaces included).
constexpr bool is_plausible_chunk_id(const ChunkId& id) noexcept {
  for (char c : id) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

enum class SizeOrder { LittleEndian, BigEndian };

struct IffChunk {
  ChunkId id{};
  uint64_t offset = 0;  // of the 8-byte chunk header
  uint64_t size = 0;    // payload bytes, without the pad byte (64-bit in RF64)
  // The audio chunk of a file written to a pipe or cut short declares more
  // bytes than there are (often 0xFFFFFFFF); its size is then what remains.
  bool open_ended = false;

  uint64_t payload_offset() const noexcept { return offset + 8; }
  // Where the next chunk starts: after the payload and its pad byte.
  uint64_t end() const noexcept { return payload_offset() + size + (size & 1u); }
};

struct IffForm {
  ChunkId form_type{};
  uint64_t declared_size = 0;  // the container size as stored (in RF64, the ds64 one)
  uint64_t data_size = 0;      // the real length of the source
  std::vector<IffChunk> chunks;
  // RF64, BW64: where the ds64 chunk stores the 64-bit container size, which
  // then stands for the 32-bit field of the header.
  std::optional<uint64_t> large_size_field;

  // Where the declared size ends the form (a 64-bit size may say more than
  // any data holds).
  uint64_t declared_end() const noexcept {
    return declared_size > UINT64_MAX - 8 ? UINT64_MAX : declared_size + 8;
  }

  // The first chunk with this id, if any.
  const IffChunk* first(std::string_view id) const noexcept {
    for (const IffChunk& chunk : chunks) {
      if (chunk_id_text(chunk.id) == id) return &chunk;
    }
    return nullptr;
  }
};

struct IffLayout {
  std::string_view container_id;  // "RIFF" or "FORM"
  SizeOrder size_order = SizeOrder::LittleEndian;
  FileType file_type = FileType::Wav;  // named in error texts
  size_t max_chunks = 4096;
  // The audio payload chunk ("data", "SSND"), which may run to the end.
  std::string_view audio_chunk_id;
};

// The sizes an RF64 or BW64 file keeps in its ds64 chunk for the fields of
// 32 bits that say 0xFFFFFFFF: the container's, the "data" chunk's and those
// of other chunks by id.
struct LargeSizes {
  uint64_t form_size = 0;
  uint64_t data_size = 0;
  std::vector<std::pair<ChunkId, uint64_t>> chunk_sizes;

  // The size of a chunk whose field says 0xFFFFFFFF. A data size of 0 is
  // unknown (a file written to a pipe): that chunk then runs to the end.
  std::optional<uint64_t> size_of(const ChunkId& id) const noexcept {
    if (chunk_id_text(id) == "data") {
      return data_size == 0 ? std::nullopt : std::optional<uint64_t>(data_size);
    }
    for (const auto& [chunk, size] : chunk_sizes) {
      if (chunk == id) return size;
    }
    return std::nullopt;
  }
};

// The chunks that hold an ID3v2 tag: "ID3 " or "id3 ".
constexpr bool is_id3v2_chunk(const IffChunk& chunk) noexcept {
  const std::string_view id = chunk_id_text(chunk.id);
  return id == "ID3 " || id == "id3 ";
}

// The payload of the chunk after its first `skip` bytes.
inline Result<std::vector<uint8_t>> read_chunk_payload(ByteStream& stream, const IffChunk& chunk,
                                                       uint64_t skip = 0) {
  if (auto moved = stream.seek(chunk.payload_offset() + skip); !moved) {
    return unexpected(std::move(moved).error());
  }
  return read_vector(stream, chunk.size - skip);
}

// The first bytes of the chunk's payload into `buffer`, as many as it has
// room for and the payload holds; gives the part of `buffer` filled.
inline Result<std::span<uint8_t>> read_chunk_start(ByteStream& stream, const IffChunk& chunk,
                                                   std::span<uint8_t> buffer) {
  const auto wanted = buffer.first(std::min<size_t>(buffer.size(), chunk.size));
  if (auto read = read_exact_at(stream, chunk.payload_offset(), wanted); !read) {
    return unexpected(std::move(read).error());
  }
  return wanted;
}

// Walks the chunk headers from the start of the stream. With `large` (an
// RF64 or BW64 form), the container size and every 32-bit size field that
// says 0xFFFFFFFF are taken from it where it has them.
//
// The stored container size is often wrong (streamed files, taggers that
// append a chunk without updating it), so the walk is bounded by the real
// data size instead. Chunks inside the declared size must fit the data (a
// size past the end fails the walk); past the declared size, the first chunk
// that does not look like one (a bad id, a size past the end) is taken for
// trailing bytes and ends the walk. A chunk id that is not printable ends the
// walk anywhere (zero padding after the last chunk), and so does a last odd
// chunk whose pad byte is missing. The audio chunk may declare more bytes
// than remain (a file written to a pipe): it then runs to the end of the data.
// The most of the data behind the audio chunk read in one piece.
inline constexpr uint64_t kTrailingChunksPrefetch = uint64_t{1} << 20;

inline Result<IffForm> walk_iff_form(ByteStream& stream, const IffLayout& layout,
                                     const LargeSizes* large = nullptr) {
  auto size = stream.size();
  if (!size) return unexpected(std::move(size).error());
  if (auto moved = stream.seek(0); !moved) return unexpected(std::move(moved).error());

  auto read_u32 = [&](ByteReader& reader) {
    return layout.size_order == SizeOrder::LittleEndian ? reader.u32le() : reader.u32be();
  };
  auto take_id = [](ByteReader& reader) {
    ChunkId id{};
    const auto chars = reader.chars(4);
    for (size_t i = 0; i < chars.size(); ++i) id[i] = chars[i];
    return id;
  };

  std::array<uint8_t, 12> head{};
  auto got = read_up_to(stream, head);
  if (!got) return unexpected(std::move(got).error());
  ByteReader header(std::span<const uint8_t>(head.data(), *got));
  const ChunkId container = take_id(header);
  IffForm form;
  form.declared_size = read_u32(header);
  form.form_type = take_id(header);
  if (header.overrun() || chunk_id_text(container) != layout.container_id) {
    return unexpected(Error::bad_data(layout.file_type, "missing the container header"));
  }
  form.data_size = *size;
  // A form size of 0 in ds64 is unknown (a file written to a pipe), as
  // 0xFFFFFFFF is in a RIFF header.
  if (large) form.declared_size = large->form_size == 0 ? UINT64_MAX : large->form_size;

  const uint64_t declared_end = form.declared_end();
  uint64_t position = head.size();
  while (position + 8 <= form.data_size) {
    std::array<uint8_t, 8> bytes{};
    if (auto moved = stream.seek(position); !moved) return unexpected(std::move(moved).error());
    if (auto read = read_exact(stream, bytes); !read) return unexpected(std::move(read).error());
    ByteReader reader(bytes);
    IffChunk chunk;
    chunk.id = take_id(reader);
    chunk.size = read_u32(reader);
    chunk.offset = position;
    if (large && chunk.size == UINT32_MAX)
      chunk.size = large->size_of(chunk.id).value_or(UINT32_MAX);
    if (!is_plausible_chunk_id(chunk.id)) break;
    if (chunk.size > form.data_size - chunk.payload_offset()) {
      if (position >= declared_end) break;
      if (chunk_id_text(chunk.id) == layout.audio_chunk_id) {
        chunk.size = form.data_size - chunk.payload_offset();
        chunk.open_ended = true;
        form.chunks.push_back(chunk);
        break;
      }
      return unexpected(
          Error::bad_data(layout.file_type, "a chunk extends past the end of the data"));
    }
    if (form.chunks.size() == layout.max_chunks) {
      return unexpected(Error::bad_data(layout.file_type, "too many chunks"));
    }
    form.chunks.push_back(chunk);
    position = chunk.end();
    // What follows the audio are the tag chunks, each read whole: a stream
    // over a file reads them in one piece, unless they are many megabytes
    // (or a wrong audio size leaves audio behind it).
    if (chunk_id_text(chunk.id) == layout.audio_chunk_id && position < form.data_size &&
        form.data_size - position <= kTrailingChunksPrefetch) {
      if (auto moved = stream.seek(position); !moved) return unexpected(std::move(moved).error());
      stream.prefetch(form.data_size - position);
    }
  }
  return form;
}

}  // namespace tagsmith::engine
