/*
 * Translates picture types between the enum, their names and their ID3v2 codes. Names go through a
 * table indexed by enum value, codes through an offset of one, so both depend on the order in
 * which the enum declares its variants.
 */
#include "util/records.h"

#include <array>

namespace tagsmith {
namespace {

constexpr std::array<std::string_view, kImageTypeCount> kImageTypeNames{
    "Icon",
    "OtherIcon",
    "CoverFront",
    "CoverBack",
    "Leaflet",
    "Media",
    "LeadArtist",
    "Artist",
    "Conductor",
    "Band",
    "Composer",
    "Lyricist",
    "RecordingLocation",
    "DuringRecording",
    "DuringPerformance",
    "ScreenCapture",
    "BrightFish",
    "Illustration",
    "BandLogo",
    "PublisherLogo",
    "Other",
};

}  // namespace

std::string_view image_type_name(ApiAudioImageType type) noexcept {
  return kImageTypeNames[static_cast<size_t>(type)];
}

std::optional<ApiAudioImageType> image_type_from_name(std::string_view name) noexcept {
  for (size_t i = 0; i < kImageTypeNames.size(); ++i) {
    if (kImageTypeNames[i] == name) return static_cast<ApiAudioImageType>(i);
  }
  return std::nullopt;
}

uint8_t image_type_code(ApiAudioImageType type) noexcept {
  if (type == ApiAudioImageType::Other) return 0;
  // CoverFront has value 2 and so gives code 3.
  return static_cast<uint8_t>(static_cast<uint8_t>(type) + 1);
}

ApiAudioImageType image_type_from_code(uint32_t code) noexcept {
  // The range test comes before the cast: 20 becomes PublisherLogo (19), while 0 and 21 fall
  // through to Other.
  if (code >= 1 && code <= 20) return static_cast<ApiAudioImageType>(code - 1);
  return ApiAudioImageType::Other;
}

}  // namespace tagsmith
