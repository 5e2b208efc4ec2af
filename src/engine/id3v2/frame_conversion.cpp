#include "engine/id3v2/frame_conversion.h"

#include <string_view>

#include "engine/id3v2/frame_building.h"
#include "engine/id3v2/frame_ids.h"
#include "engine/id3v2/id3v2_header.h"

namespace tagsmith::engine::id3v2 {
namespace {

// ID3v2.4 frame flags.
constexpr uint16_t kTagAlterPreservation = 0x4000;
constexpr uint16_t kFileAlterPreservation = 0x2000;
constexpr uint16_t kReadOnly = 0x1000;
constexpr uint16_t kGrouping = 0x0040;
constexpr uint16_t kCompression = 0x0008;
constexpr uint16_t kEncryption = 0x0004;
constexpr uint16_t kDataLengthIndicator = 0x0001;

// The ID3v2.4 ID of a frame ID of a version, if it has one.
std::optional<std::string_view> v24_id_of(std::string_view id, uint8_t major) noexcept {
  // An ID3v2.2 ID is first brought to ID3v2.3 and then falls through to the next step: TYE becomes
  // TYER, then TDRC. ID3v2.4 IDs pass both steps unchanged, and the result may then be a view of
  // the caller's string.
  if (major == 2) {
    auto counterpart = v23_counterpart(id);
    if (!counterpart) return std::nullopt;
    id = *counterpart;
  }
  if (major <= 3) {
    if (id == "TYER") return std::string_view("TDRC");
    if (auto renamed = v24_rename(id)) return renamed;
  }
  return id;
}

bool is_stored(const Frame& frame, std::string_view v22_id, std::string_view id) noexcept {
  return frame.stored_id == (frame.major == 2 ? v22_id : id);
}

std::string_view as_text(std::span<const uint8_t> bytes) noexcept {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// PIC: encoding, image format (3), type, description, data. APIC: encoding,
// MIME type, NUL, type, description, data.
SharedBytes apic_of_pic(std::span<const uint8_t> pic, std::string_view mime) {
  // Reads pic[0] and skips to pic[4], so it needs at least four bytes. PictureFields, which
  // is_written demands of a PIC, are decoded only after encoding, format and type were read. The
  // three format bytes give way to the MIME type and its NUL: 10 bytes with "image/png" become 17.
  std::vector<uint8_t> apic;
  apic.reserve(pic.size() + mime.size());
  apic.push_back(pic[0]);
  apic.insert(apic.end(), mime.begin(), mime.end());
  apic.push_back(0);
  apic.insert(apic.end(), pic.begin() + 4, pic.end());
  return SharedBytes::adopt(std::move(apic));
}

// LNK names the linked frame with three letters, LINK with four.
constexpr size_t kLinkedIdSize = 3;

std::optional<std::string_view> linked_v24_id(std::span<const uint8_t> lnk) noexcept {
  if (lnk.size() < kLinkedIdSize) return std::nullopt;
  return v24_id_of(as_text(lnk.first(kLinkedIdSize)), 2);
}

SharedBytes link_of_lnk(std::span<const uint8_t> lnk) {
  // Dereferenced unchecked: is_written has already refused an LNK that is too short or names a
  // frame without an ID3v2.4 form. A link that starts with TT2 comes out starting with TIT2, the
  // rest unchanged.
  const std::string_view id = *linked_v24_id(lnk);
  std::vector<uint8_t> link(id.begin(), id.end());
  link.insert(link.end(), lnk.begin() + kLinkedIdSize, lnk.end());
  return SharedBytes::adopt(std::move(link));
}

// The data length indicator of a compressed or encrypted frame: the inflated
// size when the frame was inflated, else the size it declared.
std::optional<uint64_t> data_length_of(const Frame& frame) noexcept {
  // For a decoded frame the real size of the content wins over the declared one, which may be
  // wrong or, in ID3v2.4 terms, absent. Encrypted frames were never inflated, so for them only the
  // declared size is known.
  if (frame.flags.compressed && !frame.flags.encryption_method &&
      frame.state == FrameState::Decoded) {
    return frame.content.size();
  }
  if (frame.flags.data_length) return *frame.flags.data_length;
  return std::nullopt;
}

bool keeps_packed_data(const Frame& frame) noexcept {
  return frame.flags.compressed || frame.flags.encryption_method;
}

void put_synchsafe(std::vector<uint8_t>& out, uint64_t value) {
  // Four groups of seven bits, highest first: 300 becomes 00 00 02 2C. Higher bits would be lost,
  // which is why is_written refuses lengths from kSynchsafeLimit up.
  for (int shift = 21; shift >= 0; shift -= 7) out.push_back((value >> shift) & 0x7F);
}

// Damage in the reader's limits, not in the frame's bytes.
bool damaged_by_limits(const Frame& frame) noexcept {
  return frame.damage == ErrorKind::TooMuchData || frame.damage == ErrorKind::Alloc;
}

}  // namespace

bool is_year_frame(const Frame& frame) noexcept {
  // The check for TextFields is what lets to_v24 call std::get on the fields without a further
  // test.
  return frame.major <= 3 && is_stored(frame, "TYE", "TYER") &&
         frame.state == FrameState::Decoded && std::holds_alternative<TextFields>(frame.fields);
}

bool is_written(const Frame& frame) noexcept {
  if (frame.state == FrameState::MergedIntoDate) return false;
  if (frame.state == FrameState::Damaged && !damaged_by_limits(frame)) return false;
  if (!frame.stored_data || !v24_id_of(frame.stored_id, frame.major)) return false;
  const std::span<const uint8_t> data = frame.stored_data->span();
  // A body that is all header extension (a data length indicator, a group)
  // holds nothing; written without the extension it would be a frame of no
  // bytes, which readers skip.
  if (data.empty() && frame.image_after_content.empty()) return false;
  if (frame.major == 2 && frame.stored_id == "LNK") return linked_v24_id(data).has_value();
  if (frame.major == 2 && frame.stored_id == "PIC") {
    return std::holds_alternative<PictureFields>(frame.fields);
  }
  if (keeps_packed_data(frame)) {
    const auto length = data_length_of(frame);
    if (frame.flags.compressed && !length) return false;
    if (length && *length >= kSynchsafeLimit) return false;
  }
  return true;
}

std::optional<V24Frame> to_v24(const Frame& frame, bool takes_merged_date) {
  if (!is_written(frame)) return std::nullopt;
  V24Frame out;
  out.id = std::string(*v24_id_of(frame.stored_id, frame.major));
  const FrameFlags& flags = frame.flags;
  if (flags.tag_alter_preservation) out.flags |= kTagAlterPreservation;
  if (flags.file_alter_preservation) out.flags |= kFileAlterPreservation;
  if (flags.read_only) out.flags |= kReadOnly;
  if (flags.group_id) {
    out.flags |= kGrouping;
    out.header_extension.push_back(*flags.group_id);
  }

  const std::span<const uint8_t> data = frame.stored_data->span();
  if (takes_merged_date && is_year_frame(frame)) {
    out.data = text_frame(out.id, std::get<TextFields>(frame.fields).values).content;
  } else if (frame.major == 2 && frame.stored_id == "PIC") {
    out.data = apic_of_pic(data, std::get<PictureFields>(frame.fields).mime);
  } else if (frame.major == 2 && frame.stored_id == "LNK") {
    out.data = link_of_lnk(data);
  } else {
    out.data = *frame.stored_data;
    out.image = frame.image_after_content;
    if (keeps_packed_data(frame)) {
      if (flags.compressed) out.flags |= kCompression;
      if (flags.encryption_method) {
        out.flags |= kEncryption;
        out.header_extension.push_back(*flags.encryption_method);
      }
      if (auto length = data_length_of(frame)) {
        out.flags |= kDataLengthIndicator;
        put_synchsafe(out.header_extension, *length);
      }
    }
  }
  return out;
}

}  // namespace tagsmith::engine::id3v2
