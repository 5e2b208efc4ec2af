// The FLAC fixtures the save tests use and the edits they make to them
// (support/vorbis_edits.h).
#pragma once

#include <string>
#include <vector>

#include "support/vorbis_edits.h"

namespace tagsmith::engine::testing {

// The list is built on the first call and then shared, so the reference stays good until the
// program ends. Paths are relative and start with the "flac/" folder.
inline const std::vector<std::string>& flac_fixtures() {
  static const std::vector<std::string> files{
      "flac/comment-field-picture.flac",
      "flac/coverart-legacy.flac",
      "flac/empty-and-split-values.flac",
      "flac/full-tags.flac",
      "flac/id3v2-leading.flac",
      "flac/lowercase-field-names.flac",
      "flac/mid3v2-leading.flac",
      "flac/no-comment-block.flac",
      "flac/number-limits.flac",
      "flac/padding-cuesheet-application.flac",
      "flac/picture-mime-and-type-codes.flac",
      "flac/pictures-back-artist-front-front.flac",
      "flac/pictures-no-comment-block.flac",
      "flac/several-albumartists.flac",
      "flac/totaltracks-totaldiscs.flac",
      "flac/tracknumber-leading-space.flac",
      "flac/tracknumber-slash-total.flac",
      "flac/vendor-only.flac",
      "flac/year-abc-date-1999.flac",
      "flac/year-wins-over-date.flac",
  };
  return files;
}

// Built once and shared like the fixture list. The cover edit is handed a function rather than a
// picture, so building the list does not itself load the image. The new title ends in a character
// that takes three bytes in UTF-8 (E2 98 83), so its length in bytes differs from its length in
// characters.
inline const std::vector<VorbisEdit>& flac_edits() {
  static const std::vector<VorbisEdit> edits{
      vorbis_edits::nothing(),
      vorbis_edits::title("title", "New title \xE2\x98\x83"),
      vorbis_edits::record("flac"),
      vorbis_edits::cover(
          "cover",
          [] { return fixture_picture(3, "flac/pictures/front2.jpg", MimeType::Kind::Jpeg); },
          "picture 3 image/jpeg - 207"),
      vorbis_edits::no_pictures(),
      vorbis_edits::clear(),
  };
  return edits;
}

}  // namespace tagsmith::engine::testing
