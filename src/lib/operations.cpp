// The ten operation bodies: the file-level steps around the shared cores.
#include "lib/operations.h"

#include <utility>

#include "engine/io/file_stream.h"
#include "engine/io/read_watch.h"
#include "lib/file_write.h"
#include "lib/operation_cores.h"
#include "lib/source_failure_watch.h"

namespace tagsmith {
namespace {

// How often a read is made again because a write of the file overlapped it.
constexpr int kReadAttempts = 16;

// Reads the file, again from a new open while a write of it overlapped the
// read (a write in place changes the bytes under a reader), so that a read
// gives the old content or the new one, never a mix. Reads wait for no lock.
// When every attempt overlapped a change, the last result stands if only the
// file's times told of it (a file that another program keeps writing, as a
// recording or a download, reads as it did before), and the read fails as on
// damaged content if one of our writes in place ran during it.
template <class Read>
auto read_unmixed(const std::string& path, std::string_view open_failed, Read read)
    -> decltype(read(std::declval<engine::FileStream&>())) {
  using Overlap = engine::ReadWatch::Overlap;
  for (int attempt = 1;; ++attempt) {
    auto file = engine::FileStream::open_read(path);
    if (!file) return unexpected(failure(open_failed, file.error()));
    // The open's look at the file serves the watch and the stream's size:
    // a change after it shows as an overlap.
    const auto watch = engine::ReadWatch::start(file->native_handle(), file->opened_version());
    file->use_size_at_open();
    auto result = read(*file);
    const Overlap overlap = watch.overlap(file->native_handle());
    if (overlap == Overlap::kNone) return result;
    if (attempt == kReadAttempts) {
      if (overlap == Overlap::kChange) return result;
      return unexpected(failure(kReadAudioFailed));
    }
  }
}

// The file write of writeTags and clearTags: the file is opened for writing
// before the plan is worked out, and a failed open of either kind gives the
// open message.
binding::Result<Nothing> write_tag_file(const std::string& path,
                                        decltype(FileWriteSteps::plan) plan,
                                        std::string_view apply_failed) {
  FileWriteSteps steps;
  steps.plan = std::move(plan);
  steps.open_failed = kOpenFailed;
  steps.write_open_failed = kOpenFailed;
  steps.apply_failed = apply_failed;
  return write_file(path, steps);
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
  auto tags = read_unmixed(path, kOpenFailed, read_audio_tags);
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

// The file is opened for reading and, before anything is read, for writing
// (a file the caller may not write fails at once, with the open message);
// see file_write.h for the rest.
binding::Result<Nothing> write_tags(std::string path, ApiAudioTags tags) {
  AudioTags owned = into_owned(std::move(tags));
  return write_tag_file(
      path,
      [&owned](engine::ByteStream& source) { return plan_write_tags(source, std::move(owned)); },
      kWriteTagsFailed);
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
  return write_tag_file(
      path, [](engine::ByteStream& source) { return plan_clear_tags(source); }, kClearTagsFailed);
}

binding::Result<BufferBytes> clear_tags_to_buffer(BufferBytes buffer) {
  return as_buffer_result(buffer.read_in_place(clear_tags_to_view));
}

// Read through the open file as read_tags reads, so that only the parts the
// engine needs are read. Every failure of the file itself, at the open or at
// any read of the probe and the parse, is "Failed to read file: " with the
// system's text; damaged or unrecognised content gives the read messages.
binding::Result<std::optional<BufferBytes>> read_cover_image_from_file(std::string path) {
  return as_cover_result(read_unmixed(
      path, kReadFileFailed, [](engine::FileStream& file) -> binding::Result<CoverBytes> {
        SourceFailureWatch watched(file);
        auto cover = read_cover_from_source(watched);
        if (watched.failure()) return unexpected(failure(kReadFileFailed, *watched.failure()));
        return cover;
      }));
}

binding::Result<std::optional<BufferBytes>> read_cover_image_from_buffer(BufferBytes buffer) {
  return as_cover_result(buffer.read_in_place(read_cover_from_view));
}

// As writeTags writes, except for the order of the checks: the file is read
// and the change worked out before it is opened for writing, so that a
// read-only file that is no audio still fails with the content's message. A
// failure of the file itself while it is read is "Failed to read file: ", as
// for the cover read; damaged or unsupported content gives the messages of the
// tag write.
binding::Result<Nothing> write_cover_image_to_file(std::string path, BufferBytes image) {
  engine::SharedBytes picture(std::move(image).into_vector());
  FileWriteSteps steps;
  steps.plan = [&picture](engine::ByteStream& source) {
    return plan_cover_image(source, std::move(picture));
  };
  steps.open_failed = kReadFileFailed;
  steps.write_open_failed = kWriteFileFailed;
  steps.write_open_first = false;
  steps.plan_read_failed = kReadFileFailed;
  steps.apply_failed = kWriteFileFailed;
  return write_file(path, steps);
}

// The picture is read in place as writeTagsToBuffer reads it.
binding::Result<BufferBytes> write_cover_image_to_buffer(BufferBytes buffer, BufferBytes image) {
  return as_buffer_result(buffer.read_in_place([&](std::span<const uint8_t> audio) {
    return write_cover_image_to_view(audio, borrowed_view(std::move(image)));
  }));
}

}  // namespace tagsmith
