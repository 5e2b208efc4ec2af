/*
 * Maps a tag format to a fresh tag object owned by the caller, who must handle null.
 */
#include "engine/empty_tag.h"

#include "engine/ape/ape_model.h"
#include "engine/id3v2/id3v2_model.h"
#include "engine/mp4/mp4_ilst.h"
#include "engine/vorbis/vorbis_comments.h"

namespace tagsmith::engine {

std::unique_ptr<NativeTag> make_empty_tag(TagFormat format) {
  switch (format) {
    case TagFormat::Id3v2: return Id3v2Tag::empty();
    case TagFormat::Ape:
      // Version V2 matters when items are added later: ApeTag::render writes the item flags of a
      // V1 tag as zero.
      return std::make_unique<ApeTag>(ApeVersion::V2, kApeHasHeaderFlag, true,
                                      std::vector<ApeItem>{});
    case TagFormat::VorbisComments: return std::make_unique<VorbisComments>();
    case TagFormat::Mp4Ilst: return std::make_unique<Mp4Ilst>();
    case TagFormat::Id3v1:
    case TagFormat::RiffInfo:
    case TagFormat::AiffText: return nullptr;
  }
  return nullptr;
}

}  // namespace tagsmith::engine
