/*
 * Recognises WAVE forms headed "RF64" or "BW64" and walks them with their 64-bit sizes. The walk
 * checks the form header, insists on ds64 as the first chunk, turns its payload into LargeSizes
 * and hands those to walk_iff_form, which finds the chunks. A ds64 that is missing, too short or
 * inconsistent fails before that walk starts.
 */
#include "engine/riff/rf64_form.h"

#include <array>

#include "engine/io/byte_reader.h"
#include "engine/io/stream_read.h"

namespace tagsmith::engine {
namespace {

constexpr size_t kTableEntrySize = 12;  // a chunk id and its 64-bit size

bool has_at(std::span<const uint8_t> bytes, size_t offset, std::string_view text) noexcept {
  // Input that is too short gives false, so callers can pass however many bytes a read returned.
  if (bytes.size() < offset + text.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (bytes[offset + i] != static_cast<uint8_t>(text[i])) return false;
  }
  return true;
}

}  // namespace

bool is_rf64_header(std::span<const uint8_t> head) noexcept {
  return (has_at(head, 0, "RF64") || has_at(head, 0, "BW64")) && has_at(head, 8, "WAVE");
}

std::optional<LargeSizes> parse_ds64(std::span<const uint8_t> payload) {
  if (payload.size() < kDs64MinSize) return std::nullopt;
  ByteReader reader(payload);
  LargeSizes sizes;
  sizes.form_size = reader.u64le();
  sizes.data_size = reader.u64le();
  reader.u64le();  // the sample count, which a save keeps
  const uint32_t entries = reader.u32le();
  // Dividing the remaining bytes avoids an overflowing multiplication and bounds the reserve
  // below. A 52-byte payload has 24 bytes after its 28 fixed ones, so a count of 2 passes and 3 is
  // refused.
  if (entries > reader.remaining() / kTableEntrySize) return std::nullopt;
  sizes.chunk_sizes.reserve(entries);
  for (uint32_t i = 0; i < entries; ++i) {
    ChunkId id{};
    const auto chars = reader.chars(4);
    for (size_t c = 0; c < chars.size(); ++c) id[c] = chars[c];
    sizes.chunk_sizes.emplace_back(id, reader.u64le());
  }
  if (reader.overrun()) return std::nullopt;
  return sizes;
}

Result<IffForm> walk_rf64_form(ByteStream& stream, const IffLayout& riff_layout) {
  std::array<uint8_t, kDs64Offset + 8> head{};
  if (auto moved = stream.seek(0); !moved) return unexpected(std::move(moved).error());
  auto got = read_up_to(stream, head);
  if (!got) return unexpected(std::move(got).error());
  const std::span<const uint8_t> bytes(head.data(), *got);
  if (!is_rf64_header(bytes)) {
    return unexpected(Error::bad_data(riff_layout.file_type, "missing the container header"));
  }
  if (!has_at(bytes, kDs64Offset, "ds64")) {
    return unexpected(Error::bad_data(riff_layout.file_type, "missing the \"ds64\" chunk"));
  }
  // The "ds64" match above proves that 16 bytes are present, so this subspan starts within them.
  ByteReader size_field(bytes.subspan(kDs64Offset + 4));
  const uint32_t ds64_size = size_field.u32le();
  if (ds64_size < kDs64MinSize) {
    return unexpected(Error::bad_data(riff_layout.file_type, "invalid \"ds64\" chunk"));
  }
  if (auto moved = stream.seek(kDs64Offset + 8); !moved) {
    return unexpected(std::move(moved).error());
  }
  auto payload = read_vector(stream, ds64_size);
  if (!payload) return unexpected(std::move(payload).error());
  const auto sizes = parse_ds64(*payload);
  if (!sizes) return unexpected(Error::bad_data(riff_layout.file_type, "invalid \"ds64\" chunk"));

  IffLayout layout = riff_layout;
  layout.container_id = has_at(bytes, 0, "RF64") ? "RF64" : "BW64";
  auto form = walk_iff_form(stream, layout, &*sizes);
  if (!form) return unexpected(std::move(form).error());
  // Offset 20, the first payload byte of ds64, is where parse_ds64 took form_size from.
  form->large_size_field = kDs64Offset + 8;
  return form;
}

}  // namespace tagsmith::engine
