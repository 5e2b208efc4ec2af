/*
 * Converts number and total keys between generic text and the big-endian 16-bit fields of a pair
 * payload. pair_keys and pair_slot are inverse tables and must change together.
 * pair_part_from_text gives nothing for bad text and for numbers that are too large alike, so a
 * caller that must refuse the latter also asks pair_part_too_large.
 */
#include "engine/mp4/number_pair.h"

#include "engine/io/byte_reader.h"

namespace tagsmith::engine::mp4 {
namespace {

constexpr size_t kNumberAt = 2;
constexpr size_t kTotalAt = 4;
constexpr size_t kTrackPayloadSize = 8;
constexpr size_t kDiscPayloadSize = 6;

size_t offset_of(PairPart part) noexcept {
  return part == PairPart::Number ? kNumberAt : kTotalAt;
}

}  // namespace

std::optional<PairKeys> pair_keys(const FourCC& type) noexcept {
  if (type == box::kTrackNumber) return PairKeys{ItemKey::TrackNumber, ItemKey::TrackTotal};
  if (type == box::kDiscNumber) return PairKeys{ItemKey::DiscNumber, ItemKey::DiscTotal};
  return std::nullopt;
}

std::optional<PairSlot> pair_slot(ItemKey key) noexcept {
  switch (key) {
    case ItemKey::TrackNumber: return PairSlot{box::kTrackNumber, PairPart::Number};
    case ItemKey::TrackTotal: return PairSlot{box::kTrackNumber, PairPart::Total};
    case ItemKey::DiscNumber: return PairSlot{box::kDiscNumber, PairPart::Number};
    case ItemKey::DiscTotal: return PairSlot{box::kDiscNumber, PairPart::Total};
    default: return std::nullopt;
  }
}

NumberPair read_number_pair(std::span<const uint8_t> payload) noexcept {
  ByteReader reader(payload);
  reader.skip(kNumberAt);
  NumberPair pair;
  pair.number = reader.u16be();
  // A payload that ends inside the number gives an unset pair; one of 4 bytes keeps its number and
  // gets a total of 0.
  if (reader.overrun()) return {};
  pair.total = reader.u16be();
  if (reader.overrun()) pair.total = 0;
  return pair;
}

std::optional<std::string> pair_part_text(uint16_t value) {
  if (value == 0) return std::nullopt;
  return std::to_string(value);
}

std::vector<uint8_t> number_pair_payload(const FourCC& type, NumberPair pair) {
  // Track 3 of 12 becomes 00 03 at byte 2 and 00 0C at byte 4, with zeros elsewhere. Both sizes
  // have room for both parts, so the results of the writes need no check.
  std::vector<uint8_t> payload(type == box::kDiscNumber ? kDiscPayloadSize : kTrackPayloadSize, 0);
  write_pair_part(payload, PairPart::Number, pair.number);
  write_pair_part(payload, PairPart::Total, pair.total);
  return payload;
}

bool write_pair_part(std::span<uint8_t> payload, PairPart part, uint16_t value) noexcept {
  const size_t at = offset_of(part);
  // The number needs 4 bytes and the total 6; a short payload is left untouched.
  if (payload.size() < at + 2) return false;
  payload[at] = static_cast<uint8_t>(value >> 8);
  payload[at + 1] = static_cast<uint8_t>(value);
  return true;
}

std::optional<uint16_t> pair_part_from_text(std::string_view text) noexcept {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
    // Tested after each digit, so value never exceeds 655359 and cannot overflow however long the
    // text is.
    if (value > UINT16_MAX) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return static_cast<uint16_t>(value);
}

bool pair_part_too_large(std::string_view text) noexcept {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
  constexpr std::string_view kLargest = "65535";
  // Without leading zeros the longer text is the larger number, and texts of equal length compare
  // like numbers. So "070000" is too large, "0065535" is not, and no length of input can overflow.
  return text.size() > kLargest.size() || (text.size() == kLargest.size() && text > kLargest);
}

std::string pair_part_too_large_message(PairSlot slot, std::string_view text) {
  const bool track = slot.type == box::kTrackNumber;
  std::string message = track ? "the track " : "the disc ";
  message += slot.part == PairPart::Number ? "number " : "total ";
  message += text;
  message += " is too large for an MP4 ";
  message += track ? "trkn" : "disk";
  message += " atom (at most 65535)";
  return message;
}

}  // namespace tagsmith::engine::mp4
