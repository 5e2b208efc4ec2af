/*
 * Turns the bytes of a comment structure into a field list, checking each length against what the
 * reader still holds before using it. Each field is split at its first equals sign, and picture
 * fields are decoded when the options ask for it. A decoded picture replaces its base64 text only
 * if encoding it again would give the same text; otherwise both are kept. Once all fields are in,
 * legacy covers are matched by position with their MIME types.
 */
#include "engine/vorbis/vorbis_comment_reader.h"

#include <string_view>

#include "engine/text/ascii.h"
#include "engine/vorbis/base64.h"
#include "engine/vorbis/vorbis_keys.h"

namespace tagsmith::engine {
namespace {

constexpr uint32_t kFrontCover = 3;
constexpr size_t kLengthSize = 4;

// A 32-bit little-endian length and that many bytes as text.
std::optional<std::string_view> length_prefixed(ByteReader& reader) {
  const uint32_t length = reader.u32le();
  // The length comes from the data, so it is checked against the remaining bytes before the text
  // is taken.
  if (reader.overrun() || !reader.has(length)) return std::nullopt;
  return reader.chars(length);
}

// Whether encode_base64 gives this text back from what it decodes to:
// padding complete, and the bits a last partial group leaves unused zero.
bool is_canonical_base64(std::string_view text) {
  if (text.size() % 4 != 0) return false;
  size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') {
    ++padding;
  }
  if (padding == 0) return true;
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // "QQ==" ends in Q, digit 16, whose low four bits are zero, so it passes. "QR==" ends in R,
  // digit 17, and 17 & 0x0F is 1, so it fails although both stand for the same byte.
  const size_t last_digit = kAlphabet.find(text[text.size() - 1 - padding]);
  // With two padding signs the last digit carries 2 data bits and 4 unused ones; with one sign it
  // carries 4 and 2.
  const size_t unused_bits_mask = padding == 2 ? 0x0F : 0x03;
  return last_digit != std::string_view::npos && (last_digit & unused_bits_mask) == 0;
}

struct DecodedPicture {
  FlacPicture picture;
  bool canonical = true;  // the stored text is what a writer would encode again
};

// The picture a METADATA_BLOCK_PICTURE or COVERART value holds, if it decodes.
std::optional<DecodedPicture> decode_picture_field(std::string_view name, std::string_view value) {
  auto bytes = decode_base64_shared(value);
  if (!bytes) return std::nullopt;
  const bool canonical_text = is_canonical_base64(value);
  // This kind of field holds bare image bytes with no structure around them, so the type is fixed
  // here and the MIME type is filled in by the pairing step.
  if (ascii_iequals(name, kCoverArt)) {
    FlacPicture picture;
    picture.type_code = kFrontCover;
    picture.data = std::move(*bytes);
    return DecodedPicture{std::move(picture), canonical_text};
  }
  const size_t decoded_size = bytes->size();
  auto picture = parse_flac_picture_sharing(*bytes);
  if (!picture) return std::nullopt;
  // Bytes after the picture data make the decoded size larger than the structure's own size; the
  // text must then be kept, or they would be lost on writing.
  const bool whole = flac_picture_size(*picture) == decoded_size;
  return DecodedPicture{std::move(*picture), canonical_text && whole};
}

// Legacy covers name their MIME type in COVERARTMIME fields: the first such
// field belongs to the first COVERART field, the second to the second, ...
void pair_legacy_cover_mime_types(std::vector<CommentField>& fields) {
  // These pointers reach into the field list, so it must not grow or shrink while they are in use.
  std::vector<CommentField*> covers;
  std::vector<const std::string*> mime_types;
  for (CommentField& field : fields) {
    // A cover that did not decode still takes its place in the list, so later covers keep their
    // own MIME types.
    if (ascii_iequals(field.name, kCoverArt)) covers.push_back(&field);
    if (ascii_iequals(field.name, kCoverArtMime)) mime_types.push_back(&field.value);
  }
  for (size_t i = 0; i < covers.size() && i < mime_types.size(); ++i) {
    if (covers[i]->picture) covers[i]->picture->mime = *mime_types[i];
  }
}

}  // namespace

Result<VorbisComments> parse_vorbis_comments(ByteReader& reader, const ReadOptions& options) {
  const bool strict = options.parsing_mode == ParsingMode::Strict;
  const auto vendor = length_prefixed(reader);
  if (!vendor) return unexpected(Error::size_mismatch());
  const uint32_t count = reader.u32le();
  if (reader.overrun()) return unexpected(Error::size_mismatch());
  if (count > kMaxCommentFields) return unexpected(Error::too_much_data());
  // Every field needs at least its 4-byte length, so 10 remaining bytes can hold no more than 2
  // fields. Testing this first keeps a false count from reserving memory for fields that cannot
  // exist.
  if (count > reader.remaining() / kLengthSize) return unexpected(Error::size_mismatch());

  std::vector<CommentField> fields;
  fields.reserve(count);
  bool has_legacy_cover = false;
  for (uint32_t i = 0; i < count; ++i) {
    const auto text = length_prefixed(reader);
    if (!text) return unexpected(Error::size_mismatch());
    const size_t equals = text->find('=');
    if (equals == std::string_view::npos || equals == 0) {
      if (strict) {
        return unexpected(Error::bad_data(std::nullopt, "Vorbis comment field without a name"));
      }
      fields.push_back({{}, std::string(*text), std::nullopt, true});
      continue;
    }
    const std::string_view name = text->substr(0, equals);
    // Later equals signs stay in the value, as base64 padding needs.
    const std::string_view value = text->substr(equals + 1);
    CommentField field{std::string(name), {}, std::nullopt};
    const bool is_block = ascii_iequals(name, kMetadataBlockPicture);
    const bool is_cover = ascii_iequals(name, kCoverArt);
    bool keep_text = true;
    if (options.read_pictures && (is_block || is_cover)) {
      auto decoded = decode_picture_field(name, value);
      if (!decoded && strict) return unexpected(Error::not_a_picture());
      if (decoded) {
        field.picture = std::move(decoded->picture);
        keep_text = !decoded->canonical;
      }
      has_legacy_cover = has_legacy_cover || is_cover;
    }
    if (keep_text) field.value = std::string(value);
    fields.push_back(std::move(field));
  }
  // Waits for the whole list, because a MIME field may stand before or after its cover.
  if (has_legacy_cover) pair_legacy_cover_mime_types(fields);
  return VorbisComments(std::string(*vendor), std::move(fields));
}

}  // namespace tagsmith::engine
