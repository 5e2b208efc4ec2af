#include "engine/riff/riff_info_tag.h"

#include <algorithm>

#include "engine/io/byte_reader.h"
#include "engine/riff/chunk_text.h"
#include "engine/riff/riff_info_keys.h"

namespace tagsmith::engine {
namespace {

// Far more than any tagger writes; bounds the model of a hostile list.
constexpr size_t kMaxFields = 4096;

constexpr size_t kSubchunkHeaderSize = 8;

}  // namespace

std::string RiffInfoTag::Field::text() const {
  return chunk_text(stored);
}

Result<std::unique_ptr<RiffInfoTag>> RiffInfoTag::parse(std::span<const uint8_t> list_payload,
                                                        const ReadOptions& options) {
  auto tag = std::make_unique<RiffInfoTag>();
  tag->raw_.assign(list_payload.begin(), list_payload.end());
  const bool strict = options.parsing_mode == ParsingMode::Strict;

  ByteReader reader(list_payload);
  while (reader.remaining() >= kSubchunkHeaderSize) {
    Field field;
    const auto id = reader.chars(4);
    std::copy(id.begin(), id.end(), field.id.begin());
    const uint32_t size = reader.u32le();
    if (size > reader.remaining() || tag->fields_.size() == kMaxFields) {
      if (strict) return unexpected(Error::bad_data(FileType::Wav, "invalid RIFF INFO subchunk"));
      break;
    }
    const auto payload = reader.bytes(size);
    field.stored.assign(payload.begin(), payload.end());
    tag->fields_.push_back(std::move(field));
    // The pad byte of an odd-sized subchunk may be missing after the last
    // one; skipping past the end then just ends the loop.
    if (size & 1u) reader.skip(1);
  }
  return tag;
}

GenericTag RiffInfoTag::to_generic() const {
  GenericTag tag;
  tag.format = TagFormat::RiffInfo;
  const KeyTable& keys = riff_info_keys();
  for (const Field& field : fields_) {
    const std::string_view id = chunk_id_text(field.id);
    if (auto key = keys.key_for(id)) {
      tag.items.push_back(text_item(*key, field.text()));
    } else {
      tag.items.push_back(unknown_text_item(std::string(id), field.text()));
    }
  }
  return tag;
}

}  // namespace tagsmith::engine
