/*
 * Turns audio bytes, from a stream or a span, into tag fields, a cover, an edit plan or a new copy
 * of the bytes. The operations share one start, a probe and a read, which give a ReadResult that
 * lives for a single call. Reads take the primary tag out of it and convert that to the record;
 * writes change the primary tag inside it and pass the whole result to the engine's save together
 * with the same source. The change must therefore come before the save step. The cover operations
 * are the tag operations with a record holding only a picture, and no state is kept between calls.
 */
#include "lib/operation_cores.h"

#include "engine/empty_tag.h"
#include "engine/io/memory_stream.h"
#include "engine/probe.h"
#include "engine/read.h"
#include "engine/save.h"
#include "engine/tag_format.h"
#include "util/apply_audio_tags.h"
#include "util/read_conversion.h"

namespace tagsmith {
namespace {

// The engine's own texts of a failed probe or read are dropped: the caller
// sees the fixed messages only.
binding::Result<engine::ReadResult> probe_and_read(engine::ByteStream& source) {
  auto type = engine::probe(source);
  // Two outcomes are told apart here: a probe that failed gives kGuessFailed, while one that ran
  // but named no type gives kReadAudioFailed, the same message as a failed read.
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

// The two texts are joined with nothing between them, so a prefix must bring its own separator, as
// "Failed to open file: " does.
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
  // A file without a primary tag is a success with an empty record, not an error.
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

// Takes the whole Result so that a failed read passes through with its message unchanged; a record
// without an image becomes a success holding nullopt.
binding::Result<CoverBytes> front_cover_of(binding::Result<AudioTags> tags) {
  if (!tags) return unexpected(std::move(tags).error());
  if (!tags->image) return CoverBytes();
  return CoverBytes(std::move(tags->image->data));
}

}  // namespace

binding::Result<CoverBytes> read_cover_from_source(engine::ByteStream& source) {
  return front_cover_of(read_audio_tags(source));
}

binding::Result<CoverBytes> read_cover_from_bytes(Bytes bytes) {
  return front_cover_of(read_tags_from_bytes(std::move(bytes)));
}

binding::Result<CoverBytes> read_cover_from_view(std::span<const uint8_t> bytes) {
  return front_cover_of(read_tags_from_view(bytes));
}

namespace {

// The primary tag of the result, created empty when the file has none, with
// the record merged into it.
binding::Result<void> merge_into_primary(engine::ReadResult& result, AudioTags tags) {
  const engine::TagFormat format = engine::primary_tag_format(result.file_type);
  engine::NativeTag* primary = result.find(format);
  // The pointer refers to a tag that the result still owns, so the merge below is seen by the save
  // that follows. After an insert the lookup is repeated, and a format that still has no tag ends
  // in kPrimaryTagMissing instead of a null dereference.
  if (primary == nullptr) {
    result.insert(engine::make_empty_tag(format));
    primary = result.find(format);
    if (primary == nullptr) return unexpected(failure(kPrimaryTagMissing));
  }
  apply_audio_tags(std::move(tags), *primary);
  return {};
}

// A new tag of the primary format without items or pictures replaces the one
// read, or is added.
void empty_primary(engine::ReadResult& result) {
  // Only the primary format is looked up here; no tag of another format is asked to be emptied.
  if (auto empty = engine::make_empty_tag(engine::primary_tag_format(result.file_type))) {
    result.insert(std::move(empty));
  }
}

}  // namespace

binding::Result<engine::EditPlan> plan_write_tags(engine::ByteStream& source, AudioTags tags) {
  auto result = probe_and_read(source);
  if (!result) return unexpected(std::move(result).error());
  if (auto merged = merge_into_primary(*result, std::move(tags)); !merged) {
    return unexpected(std::move(merged).error());
  }
  auto plan = engine::plan_save(*result, source);
  if (!plan) return unexpected(failure(kWriteTagsFailed, plan.error()));
  return std::move(plan).value();
}

binding::Result<Bytes> write_tags_to_view(std::span<const uint8_t> bytes, AudioTags tags) {
  engine::SpanStream reader(bytes);
  auto result = probe_and_read(reader);
  if (!result) return unexpected(std::move(result).error());
  if (auto merged = merge_into_primary(*result, std::move(tags)); !merged) {
    return unexpected(std::move(merged).error());
  }
  // `bytes` is used a second time here, after the parse, so the caller's memory must stay
  // unchanged until this returns.
  auto saved = engine::save_to_bytes(*result, bytes);
  if (!saved) return unexpected(failure(kWriteTagsFailed, saved.error()));
  return std::move(saved).value();
}

binding::Result<Bytes> write_tags_to_bytes(Bytes bytes, AudioTags tags) {
  // The parameter owns the input for the length of the call, which keeps the view valid; the
  // result is a separate vector.
  return write_tags_to_view(bytes, std::move(tags));
}

binding::Result<engine::EditPlan> plan_clear_tags(engine::ByteStream& source) {
  auto result = probe_and_read(source);
  if (!result) return unexpected(std::move(result).error());
  empty_primary(*result);
  auto plan = engine::plan_save(*result, source);
  if (!plan) return unexpected(failure(kClearTagsFailed, plan.error()));
  return std::move(plan).value();
}

binding::Result<Bytes> clear_tags_to_view(std::span<const uint8_t> bytes) {
  engine::SpanStream reader(bytes);
  auto result = probe_and_read(reader);
  if (!result) return unexpected(std::move(result).error());
  empty_primary(*result);
  auto saved = engine::save_to_bytes(*result, bytes);
  if (!saved) return unexpected(failure(kClearTagsFailed, saved.error()));
  return std::move(saved).value();
}

namespace {

AudioTags cover_record(engine::SharedBytes picture) {
  AudioTags tags;
  tags.image =
      AudioImage{std::move(picture), ApiAudioImageType::CoverFront, std::nullopt, std::nullopt};
  return tags;
}

// Puts the cover prefix before the existing reason and leaves the rest of the error as it was:
// "Failed to guess file type" becomes "Failed to write cover image to buffer: Failed to guess file
// type".
binding::Error as_cover_failure(binding::Error error) {
  error.reason.insert(0, kWriteCoverFailed);
  return error;
}

}  // namespace

binding::Result<engine::EditPlan> plan_cover_image(engine::ByteStream& source,
                                                   engine::SharedBytes picture) {
  auto result = probe_and_read(source);
  if (!result) return unexpected(as_cover_failure(std::move(result).error()));
  if (auto merged = merge_into_primary(*result, cover_record(std::move(picture))); !merged) {
    return unexpected(as_cover_failure(std::move(merged).error()));
  }
  auto plan = engine::plan_save(*result, source);
  // A failed save carries both prefixes, the cover's first, then kWriteTagsFailed, then the
  // engine's text.
  if (!plan) return unexpected(as_cover_failure(failure(kWriteTagsFailed, plan.error())));
  return std::move(plan).value();
}

binding::Result<Bytes> write_cover_image_to_view(std::span<const uint8_t> audio,
                                                 engine::SharedBytes picture) {
  auto written = write_tags_to_view(audio, cover_record(std::move(picture)));
  // The tag write has already put its own message in the error, so only the cover prefix is added.
  if (!written) return unexpected(as_cover_failure(std::move(written).error()));
  return written;
}

binding::Result<Bytes> write_cover_image_to_bytes(Bytes audio, engine::SharedBytes picture) {
  return write_cover_image_to_view(audio, std::move(picture));
}

}  // namespace tagsmith
