// The shared cores of the operations, over engine streams and owned bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "binding/error.h"
#include "engine/edit/edit_plan.h"
#include "engine/error.h"
#include "engine/io/byte_stream.h"
#include "util/records.h"

namespace tagsmith {

using Bytes = std::vector<uint8_t>;

// The operation messages of the read and write steps.
inline constexpr std::string_view kOpenFailed = "Failed to open file: ";
inline constexpr std::string_view kGuessFailed = "Failed to guess file type";
inline constexpr std::string_view kReadAudioFailed = "Failed to read audio file";
inline constexpr std::string_view kPrimaryTagMissing = "Failed to get primary tag after been added";
inline constexpr std::string_view kWriteTagsFailed = "Failed to write audio to buffer: ";
inline constexpr std::string_view kClearTagsFailed = "Failed to write audio file: ";
inline constexpr std::string_view kWriteCoverFailed = "Failed to write cover image to buffer: ";
inline constexpr std::string_view kReadFileFailed = "Failed to read file: ";
inline constexpr std::string_view kWriteFileFailed = "Failed to write file: ";

// An operation error of a fixed text, or of a prefix and the text of the
// underlying failure.
binding::Error failure(std::string_view message);
binding::Error failure(std::string_view prefix, const engine::Error& cause);

// Probe, read, primary tag: the tag fields of the source (every field absent
// when the file has no primary tag).
binding::Result<AudioTags> read_audio_tags(engine::ByteStream& source);
binding::Result<AudioTags> read_tags_from_bytes(Bytes bytes);
// The same over bytes that someone else keeps alive and unchanged meanwhile:
// a caller's Buffer is parsed in place rather than copied first.
binding::Result<AudioTags> read_tags_from_view(std::span<const uint8_t> bytes);
// The bytes of the first front cover, if there is one.
using CoverBytes = std::optional<engine::SharedBytes>;
binding::Result<CoverBytes> read_cover_from_source(engine::ByteStream& source);
binding::Result<CoverBytes> read_cover_from_bytes(Bytes bytes);
binding::Result<CoverBytes> read_cover_from_view(std::span<const uint8_t> bytes);

// The file writes work the whole change out through a read-only view of
// the file, without writing anything (probe, read, merge or empty, render),
// and apply the plan afterwards; their failures carry the messages of the
// tag write and the clear.
//
// Probe and read, merge into the primary tag (created when the file has none),
// plan the save.
binding::Result<engine::EditPlan> plan_write_tags(engine::ByteStream& source, AudioTags tags);
// The same over bytes that are only read (a caller's Buffer is parsed in
// place): the result is built in one allocation from the new tags and the
// unchanged ranges of `bytes`.
binding::Result<Bytes> write_tags_to_view(std::span<const uint8_t> bytes, AudioTags tags);
binding::Result<Bytes> write_tags_to_bytes(Bytes bytes, AudioTags tags);
// As plan_write_tags and write_tags_to_view, with the primary tag emptied
// instead of merged into.
binding::Result<engine::EditPlan> plan_clear_tags(engine::ByteStream& source);
binding::Result<Bytes> clear_tags_to_view(std::span<const uint8_t> bytes);
// The picture merged as the record's only field, `image`. Every failure
// carries the cover prefix before the message of the tag write.
//
// plan_cover_image works the whole change out from `source`, as
// plan_write_tags does.
binding::Result<engine::EditPlan> plan_cover_image(engine::ByteStream& source,
                                                   engine::SharedBytes picture);
binding::Result<Bytes> write_cover_image_to_view(std::span<const uint8_t> audio,
                                                 engine::SharedBytes picture);
binding::Result<Bytes> write_cover_image_to_bytes(Bytes audio, engine::SharedBytes picture);

}  // namespace tagsmith
