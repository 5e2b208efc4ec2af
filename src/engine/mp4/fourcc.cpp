/*
 * Hands the four name bytes to the shared Latin-1 decoder.
 */
#include "engine/mp4/fourcc.h"

#include "engine/text/encoding.h"

namespace tagsmith::engine::mp4 {

std::string fourcc_text(const FourCC& name) {
  return latin1_to_utf8(name);
}

}  // namespace tagsmith::engine::mp4
