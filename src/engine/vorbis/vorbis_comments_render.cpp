// The comment structure of a Vorbis comment model (vorbis_comments.h).
#include <limits>

#include "engine/io/byte_writer.h"
#include "engine/text/ascii.h"
#include "engine/vorbis/base64.h"
#include "engine/vorbis/vorbis_comment_reader.h"
#include "engine/vorbis/vorbis_comments.h"
#include "engine/vorbis/vorbis_keys.h"

namespace tagsmith::engine {
namespace {

// Lengths are kept in 64 bits and compared with this limit before they are cast, since a cast to
// 32 bits would silently wrap a larger one.
constexpr uint64_t kMaxLength = std::numeric_limits<uint32_t>::max();

// Builds the structure front to back in one buffer. The field count is written before any field,
// so the caller must add exactly `count` fields. A size failure is remembered in too_large_
// instead of being returned; the caller asks too_large() once at the end, before it uses the
// bytes.
class StructureWriter {
 public:
  // Appends to `out`, made to hold `reserve` bytes more.
  StructureWriter(std::vector<uint8_t> out, size_t reserve, std::string_view vendor, size_t count)
      : out_(std::move(out), reserve) {
    // A count of exactly kMaxCommentFields still passes. When the flag is set here the casts below
    // may cut the numbers short, but the caller then drops everything appended.
    if (vendor.size() > kMaxLength || count > kMaxCommentFields) too_large_ = true;
    out_.u32le(static_cast<uint32_t>(vendor.size()));
    out_.chars(vendor);
    out_.u32le(static_cast<uint32_t>(count));
  }

  // One field: its name, "=" and its value, or its whole text alone.
  void field(std::string_view name, std::string_view value, bool unnamed = false) {
    // The length counts the "=" too: TITLE=Hi is stored with length 5 + 1 + 2 = 8. An unnamed
    // field has no "=" of its own to add, as its value is the whole text.
    const uint64_t length = unnamed ? value.size() : name.size() + 1 + value.size();
    if (!begin_field(length)) return;
    if (!unnamed) {
      out_.chars(name);
      out_.u8('=');
    }
    out_.chars(value);
  }

  // A picture field: its name, "=" and the base64 text of `head` followed by
  // `data`, encoded straight into the structure.
  void picture_field(std::string_view name, std::span<const uint8_t> head,
                     std::span<const uint8_t> data) {
    // Head and data are sized as one run of bytes, because they are encoded as a single base64
    // text. The extended space must match what the encoder writes.
    const uint64_t text = base64_size(head.size() + data.size());
    if (!begin_field(name.size() + 1 + text)) return;
    out_.chars(name);
    out_.u8('=');
    const std::span<uint8_t> place = out_.extend(static_cast<size_t>(text));
    encode_base64_to(head, data, reinterpret_cast<char*>(place.data()));
  }

  bool too_large() const noexcept { return too_large_; }
  std::vector<uint8_t> take() && { return std::move(out_).take(); }

 private:
  // Writes the length prefix, or nothing once any part was too large, so the callers must stop
  // when it returns false.
  bool begin_field(uint64_t length) {
    if (too_large_ || length > kMaxLength) {
      too_large_ = true;
      return false;
    }
    out_.u32le(static_cast<uint32_t>(length));
    return true;
  }

  ByteWriter out_;
  bool too_large_ = false;
};

}  // namespace

uint64_t VorbisComments::structure_size(PictureHome home,
                                        std::string_view vendor_if_none) const noexcept {
  const std::string_view vendor = vendor_ ? std::string_view(*vendor_) : vendor_if_none;
  // Vendor length, vendor text, field count. With the vendor "abc" and the single field TITLE=Hi
  // this gives 4 + 3 + 4 = 11, plus 4 + 5 + 1 + 2 = 12, so 23 bytes.
  uint64_t size = 4 + vendor.size() + 4;
  for (const CommentField& field : fields_) {
    uint64_t value = field.value.size();
    // These cases must match the branches of render_structure_into, which reserves its buffer by
    // this result.
    if (field.picture && field.value.empty()) {
      value = base64_size(ascii_iequals(field.name, kCoverArt) ? field.picture->data.size()
                                                               : flac_picture_size(*field.picture));
    }
    size += 4 + (field.unnamed ? 0 : field.name.size() + 1) + value;
  }
  if (home == PictureHome::Fields) {
    for (const FlacPicture& picture : block_pictures_) {
      size += 4 + kMetadataBlockPicture.size() + 1 + base64_size(flac_picture_size(picture));
    }
  }
  return size;
}

Result<std::vector<uint8_t>> VorbisComments::render(const WriteOptions&) const {
  return render_structure(picture_home_, {});
}

Result<std::vector<uint8_t>> VorbisComments::render_structure(
    PictureHome home, std::string_view vendor_if_none) const {
  std::vector<uint8_t> out;
  if (auto rendered = render_structure_into(out, home, vendor_if_none); !rendered) {
    return unexpected(std::move(rendered).error());
  }
  return out;
}

Result<void> VorbisComments::render_structure_into(std::vector<uint8_t>& bytes, PictureHome home,
                                                   std::string_view vendor_if_none,
                                                   size_t spare) const {
  const bool pictures_as_fields = home == PictureHome::Fields;
  const size_t count = fields_.size() + (pictures_as_fields ? block_pictures_.size() : 0);
  const std::string_view vendor = vendor_ ? std::string_view(*vendor_) : vendor_if_none;
  const uint64_t size = structure_size(home, vendor_if_none);
  // Tested before `bytes` is moved from and before the size is narrowed to size_t.
  if (size > bytes.max_size() - bytes.size() - spare) return unexpected(Error::too_much_data());
  const size_t start = bytes.size();
  StructureWriter out(std::move(bytes), static_cast<size_t>(size) + spare, vendor, count);
  // From here on the writer owns the caller's buffer, so each failure has to hand it back, cut to
  // its earlier length.
  const auto failed = [&](Error error) -> Result<void> {
    bytes = std::move(out).take();
    bytes.resize(start);
    return unexpected(std::move(error));
  };
  for (const CommentField& field : fields_) {
    // A picture field that kept its stored text is written from that text, not encoded again.
    if (!field.picture || !field.value.empty()) {
      out.field(field.name, field.value, field.unnamed);
    } else if (ascii_iequals(field.name, kCoverArt)) {
      // The head is empty because a COVERART field holds the bare image bytes, without a FLAC
      // picture structure around them.
      out.picture_field(field.name, {}, field.picture->data);
    } else {
      auto head = render_flac_picture_head(*field.picture);
      if (!head) return failed(std::move(head).error());
      out.picture_field(field.name, *head, field.picture->data);
    }
  }
  if (pictures_as_fields) {
    for (const FlacPicture& picture : block_pictures_) {
      auto head = render_flac_picture_head(picture);
      if (!head) return failed(std::move(head).error());
      out.picture_field(kMetadataBlockPicture, *head, picture.data);
    }
  }
  if (out.too_large()) return failed(Error::too_much_data());
  bytes = std::move(out).take();
  return {};
}

}  // namespace tagsmith::engine
