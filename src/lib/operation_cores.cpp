#include "lib/operation_cores.h"

#include "engine/empty_tag.h"
#include "engine/io/memory_stream.h"
#include "engine/probe.h"
#include "engine/read.h"
#include "engine/save.h"
#include "engine/tag_format.h"
#include "util/read_conversion.h"

namespace tagsmith {
namespace {

// The engine's own texts of a failed probe or read are dropped: the caller
// sees the fixed messages only.
binding::Result<engine::ReadResult> probe_and_read(engine::ByteStream& source) {
  auto type = engine::probe(source);
  if (!type) return unexpected(failure(kGuessFailed));
  if (!*type) return unexpected(failure(kReadAudioFailed));
  auto result = engine::read(source, **type);
  if (!result) return unexpected(failure(kReadAudioFailed));
  return std::move(result).value();
}

}  // namespace

binding::Error failure(std::string_view message) {
  return binding::operation_error(std::string(message));
}

binding::Error failure(std::string_view prefix, const engine::Error& cause) {
  std::string message(prefix);
  message += cause.text();
  return binding::operation_error(std::move(message));
}

binding::Result<AudioTags> read_audio_tags(engine::ByteStream& source) {
  auto result = probe_and_read(source);
  if (!result) return unexpected(std::move(result).error());
  std::unique_ptr<engine::NativeTag> primary =
      result->take(engine::primary_tag_format(result->file_type));
  if (!primary) return AudioTags{};
  return audio_tags_from_tag(std::move(*primary).into_generic());
}

binding::Result<AudioTags> read_tags_from_bytes(Bytes bytes) {
  engine::MemoryStream source(std::move(bytes));
  return read_audio_tags(source);
}

binding::Result<AudioTags> read_tags_from_view(std::span<const uint8_t> bytes) {
  engine::SpanStream source(bytes);
  return read_audio_tags(source);
}

namespace {

binding::Result<std::optional<Bytes>> front_cover_of(binding::Result<AudioTags> tags) {
  if (!tags) return unexpected(std::move(tags).error());
  if (!tags->image) return std::optional<Bytes>();
  return std::optional<Bytes>(std::move(tags->image->data));
}

}  // namespace

binding::Result<std::optional<Bytes>> read_cover_from_source(engine::ByteStream& source) {
  return front_cover_of(read_audio_tags(source));
}

binding::Result<std::optional<Bytes>> read_cover_from_bytes(Bytes bytes) {
  return front_cover_of(read_tags_from_bytes(std::move(bytes)));
}

binding::Result<std::optional<Bytes>> read_cover_from_view(std::span<const uint8_t> bytes) {
  return front_cover_of(read_tags_from_view(bytes));
}

binding::Result<void> write_tags_with(engine::ByteStream& reader, engine::ByteStream& writer,
                                      AudioTags tags) {
  auto result = probe_and_read(reader);
  if (!result) return unexpected(std::move(result).error());
  // The merge of the record into the primary tag belongs here: find the tag
  // of the primary format, create and insert an empty one when the file has
  // none (kPrimaryTagMissing when the engine refuses it), then apply the
  // present fields. It arrives with the engine's tag writing; until then the
  // tags are saved as they were read.
  static_cast<void>(tags);
  if (auto saved = engine::save(*result, writer); !saved) {
    return unexpected(failure(kWriteTagsFailed, saved.error()));
  }
  return {};
}

binding::Result<Bytes> write_tags_to_bytes(Bytes bytes, AudioTags tags) {
  engine::MemoryStream reader(bytes);
  engine::MemoryStream writer(std::move(bytes));
  if (auto written = write_tags_with(reader, writer, std::move(tags)); !written) {
    return unexpected(std::move(written).error());
  }
  return std::move(writer).take_bytes();
}

binding::Result<void> clear_tags_with(engine::ByteStream& reader, engine::ByteStream& writer) {
  auto result = probe_and_read(reader);
  if (!result) return unexpected(std::move(result).error());
  // A new tag of the primary format without items or pictures replaces the
  // one read, or is added.
  if (auto empty = engine::make_empty_tag(engine::primary_tag_format(result->file_type))) {
    result->insert(std::move(empty));
  }
  if (auto saved = engine::save(*result, writer); !saved) {
    return unexpected(failure(kClearTagsFailed, saved.error()));
  }
  return {};
}

binding::Result<Bytes> write_cover_image_to_bytes(Bytes audio, Bytes picture) {
  AudioTags tags;
  tags.image =
      AudioImage{std::move(picture), ApiAudioImageType::CoverFront, std::nullopt, std::nullopt};
  auto written = write_tags_to_bytes(std::move(audio), std::move(tags));
  if (!written) {
    binding::Error error = std::move(written).error();
    error.reason.insert(0, kWriteCoverFailed);
    return unexpected(std::move(error));
  }
  return written;
}

}  // namespace tagsmith
