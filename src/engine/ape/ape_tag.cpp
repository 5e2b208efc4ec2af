#include "engine/ape/ape_tag.h"

namespace tagsmith::engine {

// Placeholder until the APE reader lands: no APE tag is ever found.
Result<std::optional<ApeTagLocation>> read_ape_tag_ending_at(ByteStream&, uint64_t,
                                                            const ReadOptions&) {
  return std::optional<ApeTagLocation>{};
}

}  // namespace tagsmith::engine
