// The field a save rewrites when a form changes length: the 32-bit size in
// the form header, or in an RF64 or BW64 form the 64-bit size in its ds64
// chunk (the header's field keeps its 0xFFFFFFFF, and the data size and
// sample count in ds64 stay as they are: the audio does not change).
#pragma once

#include <cstdint>

#include "engine/edit/edit_plan.h"
#include "engine/riff/iff_chunks.h"

namespace tagsmith::engine {

// The splice that stores `new_size` (the form's length after its 8-byte
// header); fails when a 32-bit field cannot hold it.
Result<Splice> form_size_splice(const IffForm& form, SizeOrder order, uint64_t new_size);

}  // namespace tagsmith::engine
