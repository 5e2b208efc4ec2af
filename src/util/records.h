// The worker-side records: plain data with owned bytes and no host handle,
// so they may be built, moved and destroyed on any thread. Picture bytes are
// shared read-only bytes (engine/io/shared_bytes.h), often a part of the
// buffer the tag was read into. The JavaScript conversions of ApiPosition and
// ApiAudioImageType live in src/lib.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/shared_bytes.h"

namespace tagsmith {

// A number within a set (track or disc): both parts optional, independently.
struct ApiPosition {
  std::optional<uint32_t> no;
  std::optional<uint32_t> of;
  bool operator==(const ApiPosition&) const = default;
};

// The 21 picture types. The variant at order k (0 to 19) has ID3v2 code
// k + 1; Other, last, has code 0.
enum class ApiAudioImageType : uint8_t {
  Icon,
  OtherIcon,
  CoverFront,
  CoverBack,
  Leaflet,
  Media,
  LeadArtist,
  Artist,
  Conductor,
  Band,
  Composer,
  Lyricist,
  RecordingLocation,
  DuringRecording,
  DuringPerformance,
  ScreenCapture,
  BrightFish,
  Illustration,
  BandLogo,
  PublisherLogo,
  Other,
};

inline constexpr size_t kImageTypeCount = 21;

// The variant name, which is also its JavaScript string.
std::string_view image_type_name(ApiAudioImageType type) noexcept;
// The variant whose name equals the text exactly (case-sensitive).
std::optional<ApiAudioImageType> image_type_from_name(std::string_view name) noexcept;
uint8_t image_type_code(ApiAudioImageType type) noexcept;
// Codes 1 to 20 give their variant; 0 and every undefined code give Other.
ApiAudioImageType image_type_from_code(uint32_t code) noexcept;

struct AudioImage {
  engine::SharedBytes data;
  ApiAudioImageType pic_type = ApiAudioImageType::Other;
  std::optional<std::string> mime_type;
  std::optional<std::string> description;
  bool operator==(const AudioImage&) const = default;
};

// The eleven fields of the record, in their declared order.
enum class AudioField : uint8_t {
  Title,
  Artists,
  Album,
  Year,
  Genre,
  Track,
  AlbumArtists,
  Comment,
  Disc,
  Image,
  AllImages,
};

// A set of fields: those a write removes (given as null in JavaScript).
class AudioFieldSet {
 public:
  bool has(AudioField field) const noexcept { return (bits_ & bit(field)) != 0; }
  void add(AudioField field) noexcept { bits_ = static_cast<uint16_t>(bits_ | bit(field)); }
  bool empty() const noexcept { return bits_ == 0; }
  bool operator==(const AudioFieldSet&) const = default;

 private:
  static constexpr uint16_t bit(AudioField field) noexcept {
    return static_cast<uint16_t>(1u << static_cast<unsigned>(field));
  }
  uint16_t bits_ = 0;
};

// The eleven optional fields in their declared order, and for a write the
// fields to remove (never one that is also present).
struct AudioTags {
  std::optional<std::string> title;
  std::optional<std::vector<std::string>> artists;
  std::optional<std::string> album;
  std::optional<uint32_t> year;
  std::optional<std::string> genre;
  std::optional<ApiPosition> track;
  std::optional<std::vector<std::string>> album_artists;
  std::optional<std::string> comment;
  std::optional<ApiPosition> disc;
  std::optional<AudioImage> image;
  std::optional<std::vector<AudioImage>> all_images;
  AudioFieldSet removed;
  bool operator==(const AudioTags&) const = default;
};

}  // namespace tagsmith
