// The generic view of an ilst: Mp4Ilst::to_generic.
#include <optional>
#include <string>

#include "engine/generic/genres.h"
#include "engine/mp4/mp4_ilst.h"
#include "engine/mp4/mp4_keys.h"
#include "engine/mp4/number_pair.h"
#include "engine/text/encoding.h"

namespace tagsmith::engine {
namespace {

using mp4::DataAtom;
using mp4::IlstItem;
namespace data_type = mp4::data_type;

constexpr uint32_t kFrontCoverTypeCode = 3;

// The key of a freeform atom, for the key table and as an unknown key.
std::string freeform_key(const IlstItem& item) {
  return mp4::freeform_key(*item.mean, *item.name);
}

ItemValue value_of(const DataAtom& data, std::span<const uint8_t> payload) {
  switch (data.type_code) {
    case data_type::kUtf8:
    case data_type::kUtf8Sort:
      return TextValue{
          sanitize_utf8({reinterpret_cast<const char*>(payload.data()), payload.size()})};
    case data_type::kUtf16:
    case data_type::kUtf16Sort: return TextValue{utf16_bom_to_utf8(payload, Utf16Order::BigEndian)};
    default: return BinaryValue{{payload.begin(), payload.end()}};
  }
}

std::optional<MimeType> cover_mime(uint32_t type_code) {
  switch (type_code) {
    case data_type::kJpeg: return MimeType::known(MimeType::Kind::Jpeg);
    case data_type::kPng: return MimeType::known(MimeType::Kind::Png);
    case data_type::kBmp: return MimeType::known(MimeType::Kind::Bmp);
    case data_type::kGif: return MimeType::known(MimeType::Kind::Gif);
    default: return std::nullopt;
  }
}

class GenericBuilder {
 public:
  explicit GenericBuilder(const Mp4Ilst& ilst) : ilst_(ilst) { tag_.format = TagFormat::Mp4Ilst; }

  void add_pictures(const IlstItem& item) {
    for (const DataAtom& data : item.data) {
      Picture picture;
      // MP4 stores no picture type, and covr is the artwork that players show
      // as the cover: every covr picture is a front cover.
      picture.type_code = kFrontCoverTypeCode;
      picture.mime = cover_mime(data.type_code);
      picture.data = ilst_.shared_bytes(data.payload);
      tag_.pictures.push_back(std::move(picture));
    }
  }

  // trkn and disk: the number pair of number_pair.h.
  void add_pair(const IlstItem& item, mp4::PairKeys keys) {
    for (const DataAtom& data : item.data) {
      const mp4::NumberPair pair = mp4::read_number_pair(ilst_.bytes(data.payload));
      if (auto number = mp4::pair_part_text(pair.number)) add(keys.number, std::move(*number));
      if (auto total = mp4::pair_part_text(pair.total)) add(keys.total, std::move(*total));
    }
  }

  // gnre: an ID3v1 genre number plus one, in the low byte of a 16-bit value.
  void add_genre_number(const IlstItem& item) {
    for (const DataAtom& data : item.data) {
      const auto bytes = ilst_.bytes(data.payload);
      if (bytes.size() < 2 || bytes[1] == 0) continue;
      if (auto name = genre_name(size_t{bytes[1]} - 1)) add(ItemKey::Genre, std::string(*name));
    }
  }

  void add_values(const IlstItem& item) {
    std::optional<ItemKey> key;
    std::string unknown_key;
    if (item.is_freeform()) {
      unknown_key = freeform_key(item);
      key = mp4::key_for_name(unknown_key);
    } else {
      key = mp4::key_for_name(mp4::fourcc_bytes(item.type()));
      // An unknown name becomes UTF-8 text like every key the engine hands
      // out, each byte read as Latin-1, which maps back to the stored bytes.
      if (!key) unknown_key = mp4::fourcc_text(item.type());
    }
    for (const DataAtom& data : item.data) {
      TagItem tag_item;
      tag_item.key = key.value_or(ItemKey::Unknown);
      if (!key) tag_item.unknown_key = unknown_key;
      tag_item.value = value_of(data, ilst_.bytes(data.payload));
      tag_.items.push_back(std::move(tag_item));
    }
  }

  GenericTag take() && { return std::move(tag_); }

 private:
  void add(ItemKey key, std::string text) { tag_.items.push_back(text_item(key, std::move(text))); }

  const Mp4Ilst& ilst_;
  GenericTag tag_;
};

}  // namespace

GenericTag Mp4Ilst::to_generic() const {
  GenericBuilder builder(*this);
  for (const IlstItem& item : items_) {
    if (!item.intact) continue;
    const mp4::FourCC& type = item.type();
    if (type == mp4::box::kCoverArt) {
      if (read_pictures_) builder.add_pictures(item);
    } else if (const auto pair = mp4::pair_keys(type)) {
      builder.add_pair(item, *pair);
    } else if (type == mp4::box::kGenreNumber) {
      builder.add_genre_number(item);
    } else {
      builder.add_values(item);
    }
  }
  return std::move(builder).take();
}

}  // namespace tagsmith::engine
