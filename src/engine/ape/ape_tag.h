// APEv1 and APEv2 tags: the primary tag of Monkey's Audio, Musepack and
// WavPack, and a secondary tag at the end of MPEG data.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/io/byte_stream.h"
#include "engine/native_tag.h"
#include "engine/read_options.h"

namespace tagsmith::engine {

class ApeTag;  // engine/ape/ape_model.h

struct ApeTagLocation {
  std::unique_ptr<NativeTag> tag;  // an ApeTag
  uint64_t start = 0;              // offset of the tag's first byte (its header, if any)
};

// Looks for an APE tag whose footer ends exactly at `end` ("APETAGEX" 32
// bytes before it). Gives nullopt when there is none; fails when a footer is
// there but the tag is unusable. The footer decides where the items start;
// an "APETAGEX" block right before them is the tag's header, also when its
// fields disagree with the footer's (unless it is the footer of another tag
// before this one), as long as it lies at or after `lowest_start`.
Result<std::optional<ApeTagLocation>> read_ape_tag_ending_at(ByteStream& stream, uint64_t end,
                                                             const ReadOptions& options,
                                                             uint64_t lowest_start = 0);

}  // namespace tagsmith::engine
