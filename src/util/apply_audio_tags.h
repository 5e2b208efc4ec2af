// A record merged into a tag through the tag's own write side, so that
// everything the record does not name stays in the tag as it was read.
#pragma once

#include "engine/native_tag.h"
#include "util/records.h"

namespace tagsmith {

// Field by field, in the record's order: each present field replaces every
// item of its kind (an empty artist list changes nothing), and its new items
// go after the others; then the pictures. Keys the format cannot store are
// dropped by the tag. Takes the record by value so that picture bytes move
// into the tag. The single cover (`image`) is stored as a front cover with
// the MIME type its bytes show, else the caller's, else JPEG. Cannot fail.
void apply_audio_tags(AudioTags tags, engine::NativeTag& tag);

}  // namespace tagsmith
