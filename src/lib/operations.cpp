// The ten operation bodies: the file-level steps around the shared cores.
#include "lib/operations.h"

#include "engine/edit/apply_plan.h"
#include "engine/io/file_stream.h"
#include "lib/operation_cores.h"
#include "lib/source_failure_watch.h"

namespace tagsmith {
namespace {

binding::Result<engine::FileStream> open_for_reading(const std::string& path) {
  auto file = engine::FileStream::open_read(path);
  if (!file) return unexpected(failure(kOpenFailed, file.error()));
  return std::move(file).value();
}

// The second handle of the in-place writes: read and write, never create or
// truncate.
binding::Result<engine::FileStream> open_for_writing(const std::string& path) {
  auto file = engine::FileStream::open_read_write(path);
  if (!file) return unexpected(failure(kOpenFailed, file.error()));
  return std::move(file).value();
}

binding::Result<std::optional<BufferBytes>> as_cover_result(binding::Result<CoverBytes> cover) {
  if (!cover) return unexpected(std::move(cover).error());
  if (!*cover) return std::optional<BufferBytes>();
  return std::optional<BufferBytes>(buffer_of(**cover));
}

binding::Result<BufferBytes> as_buffer_result(binding::Result<Bytes> bytes) {
  if (!bytes) return unexpected(std::move(bytes).error());
  return BufferBytes(std::move(bytes).value());
}

}  // namespace

binding::Result<ApiAudioTags> read_tags(std::string path) {
  auto file = open_for_reading(path);
  if (!file) return unexpected(std::move(file).error());
  auto tags = read_audio_tags(*file);
  if (!tags) return unexpected(std::move(tags).error());
  return from_owned(std::move(tags).value());
}

// The caller's Buffer is parsed in place, under its environment's lease,
// instead of being copied first: the caller leaves it unchanged until the
// promise settles, and the parsers copy out everything they keep.
binding::Result<ApiAudioTags> read_tags_from_buffer(BufferBytes buffer) {
  auto tags = buffer.read_in_place(read_tags_from_view);
  if (!tags) return unexpected(std::move(tags).error());
  return from_owned(std::move(tags).value());
}

binding::Result<Nothing> write_tags(std::string path, ApiAudioTags tags) {
  AudioTags owned = into_owned(std::move(tags));
  auto reader = open_for_reading(path);
  if (!reader) return unexpected(std::move(reader).error());
  auto writer = open_for_writing(path);
  if (!writer) return unexpected(std::move(writer).error());
  if (auto written = write_tags_with(*reader, *writer, std::move(owned)); !written) {
    return unexpected(std::move(written).error());
  }
  return Nothing{};
}

// As the read operations do, the caller's Buffer is parsed in place; the new
// data is built from it in one allocation, so that the audio exists twice at
// most. The pictures stay in the caller's Buffers too, read under the same
// lease, until the tag is rendered: a picture exists in the caller's Buffer,
// the rendered tag and the result, never more.
binding::Result<BufferBytes> write_tags_to_buffer(BufferBytes buffer, ApiAudioTags tags) {
  return as_buffer_result(buffer.read_in_place([&](std::span<const uint8_t> bytes) {
    return write_tags_to_view(bytes, borrowed_view(std::move(tags)));
  }));
}

binding::Result<Nothing> clear_tags(std::string path) {
  auto reader = open_for_reading(path);
  if (!reader) return unexpected(std::move(reader).error());
  auto writer = open_for_writing(path);
  if (!writer) return unexpected(std::move(writer).error());
  if (auto cleared = clear_tags_with(*reader, *writer); !cleared) {
    return unexpected(std::move(cleared).error());
  }
  return Nothing{};
}

binding::Result<BufferBytes> clear_tags_to_buffer(BufferBytes buffer) {
  return as_buffer_result(buffer.read_in_place(clear_tags_to_view));
}

// Read through the open file as read_tags reads, so that only the parts the
// engine needs are read. Every failure of the file itself, at the open or at
// any read of the probe and the parse, is "Failed to read file: " with the
// system's text; damaged or unrecognised content gives the read messages.
binding::Result<std::optional<BufferBytes>> read_cover_image_from_file(std::string path) {
  auto file = engine::FileStream::open_read(path);
  if (!file) return unexpected(failure(kReadFileFailed, file.error()));
  SourceFailureWatch watched(*file);
  auto cover = read_cover_from_source(watched);
  if (watched.failure()) return unexpected(failure(kReadFileFailed, *watched.failure()));
  return as_cover_result(std::move(cover));
}

binding::Result<std::optional<BufferBytes>> read_cover_image_from_buffer(BufferBytes buffer) {
  return as_cover_result(buffer.read_in_place(read_cover_from_view));
}

// In place, as writeTags writes: the file is read and the change worked out
// through a read-only handle (a failure of the file itself is "Failed to read
// file: ", as for the cover read; damaged or unsupported content gives the
// messages of the tag write), and only then opened for writing, so that
// nothing is written unless the whole change is known. The plan reserves
// the new length before any byte moves and undoes its steps when one fails.
binding::Result<Nothing> write_cover_image_to_file(std::string path, BufferBytes image) {
  engine::SharedBytes picture(std::move(image).into_vector());
  auto reader = engine::FileStream::open_read(path);
  if (!reader) return unexpected(failure(kReadFileFailed, reader.error()));
  SourceFailureWatch watched(*reader);
  auto plan = plan_cover_image(watched, std::move(picture));
  if (watched.failure()) return unexpected(failure(kReadFileFailed, *watched.failure()));
  if (!plan) return unexpected(std::move(plan).error());
  auto writer = engine::FileStream::open_read_write(path);
  if (!writer) return unexpected(failure(kWriteFileFailed, writer.error()));
  if (auto applied = engine::apply_plan_in_place(*writer, *plan); !applied) {
    return unexpected(failure(kWriteFileFailed, applied.error()));
  }
  return Nothing{};
}

// The picture is read in place as writeTagsToBuffer reads it.
binding::Result<BufferBytes> write_cover_image_to_buffer(BufferBytes buffer, BufferBytes image) {
  return as_buffer_result(buffer.read_in_place([&](std::span<const uint8_t> audio) {
    return write_cover_image_to_view(audio, borrowed_view(std::move(image)));
  }));
}

}  // namespace tagsmith
