// A record merged into a tag through the tag's own write side, so that
// everything the record does not name stays in the tag as it was read.
#pragma once

#include "engine/native_tag.h"
#include "util/records.h"

namespace tagsmith {

// Field by field, in the record's order: each present field replaces the
// stored elements of its kind in their place (new ones go after the others;
// an empty artist list changes nothing), each removed field removes them;
// then the pictures. Writing the same record again thus leaves the tag as it
// is. Keys the format cannot store are dropped by the tag. Takes the record
// by value so that picture bytes move into the tag. The single cover
// (`image`) is stored as a front cover with the MIME type its bytes show,
// else the caller's, else JPEG. Cannot fail.
void apply_audio_tags(AudioTags tags, engine::NativeTag& tag);

}  // namespace tagsmith
