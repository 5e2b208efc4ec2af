// One generic tag into the record that the read operations return.
#pragma once

#include "engine/generic/generic_tag.h"
#include "util/records.h"

namespace tagsmith {

// Field by field from the tag's items and pictures. Takes the tag by value so
// that picture bytes move into the record instead of being copied.
AudioTags audio_tags_from_tag(engine::GenericTag tag);

// A picture of the tag as a record: type by its code, known MIME types by
// their standard names, the description when there is one.
AudioImage audio_image_from_picture(engine::Picture picture);

}  // namespace tagsmith
