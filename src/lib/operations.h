// The ten operations behind the exported functions. Each runs on a worker
// from start to end, takes its converted arguments by value (borrowed
// Buffers are copied and released as early as possible) and gives its
// result or an error whose reason is one of the operation messages.
#pragma once

#include <optional>
#include <string>

#include "binding/buffer_bytes.h"
#include "binding/error.h"
#include "binding/js_conversion.h"
#include "lib/api_records.h"

namespace tagsmith {

using binding::BufferBytes;
using binding::Nothing;

binding::Result<ApiAudioTags> read_tags(std::string path);
binding::Result<ApiAudioTags> read_tags_from_buffer(BufferBytes buffer);
binding::Result<Nothing> write_tags(std::string path, ApiAudioTags tags);
binding::Result<BufferBytes> write_tags_to_buffer(BufferBytes buffer, ApiAudioTags tags);
binding::Result<Nothing> clear_tags(std::string path);
binding::Result<BufferBytes> clear_tags_to_buffer(BufferBytes buffer);
binding::Result<std::optional<BufferBytes>> read_cover_image_from_file(std::string path);
binding::Result<std::optional<BufferBytes>> read_cover_image_from_buffer(BufferBytes buffer);
binding::Result<Nothing> write_cover_image_to_file(std::string path, BufferBytes image);
binding::Result<BufferBytes> write_cover_image_to_buffer(BufferBytes buffer, BufferBytes image);

}  // namespace tagsmith
