/*
 * Reads an AIFF or AIFF-C stream into tags, sound parameters and the chunk layout. The FORM is
 * walked first, and everything after works from that chunk list by seeking to the payloads it
 * needs. The form type picks the variant, which decides how much of COMM is required. COMM is
 * checked before any tag is read, so a file without a valid one fails even when tags are not
 * wanted. An error in any step ends the scan with no partial result.
 */
#include "engine/aiff/aiff_file.h"

#include <algorithm>
#include <array>
#include <memory>

#include "engine/aiff/aiff_text_keys.h"
#include "engine/aiff/aiff_text_tag.h"
#include "engine/id3v2/id3v2_tag.h"
#include "engine/io/stream_read.h"
#include "engine/riff/iff_rewrite.h"

namespace tagsmith::engine {
namespace {

constexpr IffLayout kAiffLayout{"FORM", SizeOrder::BigEndian, FileType::Aiff, 4096, "SSND"};

// Seeks to the payload first, so chunks can be read in any order whatever position the last read
// left.
Result<std::vector<uint8_t>> read_payload(ByteStream& stream, const IffChunk& chunk) {
  if (auto moved = stream.seek(chunk.payload_offset()); !moved) {
    return unexpected(std::move(moved).error());
  }
  return read_vector(stream, chunk.size);
}

Result<AiffCommon> read_common(ByteStream& stream, const IffForm& form, AiffVariant variant) {
  const IffChunk* chunk = form.first("COMM");
  if (!chunk) return unexpected(Error::bad_data(FileType::Aiff, "missing the COMM chunk"));
  std::array<uint8_t, AiffCommon::kAiffCSize> bytes{};
  if (auto moved = stream.seek(chunk->payload_offset()); !moved) {
    return unexpected(std::move(moved).error());
  }
  // Reads no further than the chunk itself: an 18-byte COMM fills 18 bytes, and a longer one is
  // cut at 22. The parser sees only this part, so an AIFF-C chunk of 18 bytes is refused rather
  // than completed with zeros.
  const auto wanted = std::span<uint8_t>(bytes).first(std::min<size_t>(bytes.size(), chunk->size));
  if (auto read = read_exact(stream, wanted); !read) return unexpected(std::move(read).error());
  auto common = parse_aiff_common(wanted, variant);
  if (!common) return unexpected(Error::bad_data(FileType::Aiff, "invalid COMM chunk"));
  return *common;
}

bool is_id3v2_chunk(std::string_view id) noexcept {
  return id == "ID3 " || id == "id3 ";
}

// Reads the first ID3v2 chunk and every text chunk. The text chunks form one
// tag, placed in the tag order where its first chunk is.
Result<void> read_tag_chunks(ByteStream& stream, const IffForm& form, const ReadOptions& options,
                             ReadResult& result) {
  bool have_id3v2 = false;
  // Stays valid while result.tags grows, since the tag itself is on the heap and only its owning
  // pointer moves.
  AiffTextTag* text_tag = nullptr;  // owned by result.tags once created
  for (const IffChunk& chunk : form.chunks) {
    const std::string_view id = chunk_id_text(chunk.id);
    // A later ID3v2 chunk fails this test and is no text chunk either, so it is passed over
    // without being read.
    if (!have_id3v2 && is_id3v2_chunk(id)) {
      auto payload = read_payload(stream, chunk);
      if (!payload) return unexpected(std::move(payload).error());
      auto tag = parse_id3v2_tag(*payload, options);
      if (!tag) return unexpected(std::move(tag).error());
      result.tags.push_back(std::move(*tag));
      have_id3v2 = true;
    } else if (is_aiff_text_chunk(id)) {
      auto payload = read_payload(stream, chunk);
      if (!payload) return unexpected(std::move(payload).error());
      // Created at the first text chunk, so a file without any gets no empty tag.
      if (!text_tag) {
        auto created = std::make_unique<AiffTextTag>();
        text_tag = created.get();
        result.tags.push_back(std::move(created));
      }
      text_tag->add(chunk.id, std::move(*payload));
    }
  }
  return {};
}

}  // namespace

Result<AiffScan> scan_aiff_file(ByteStream& stream, const ReadOptions& options) {
  auto form = walk_iff_form(stream, kAiffLayout);
  if (!form) return unexpected(std::move(form).error());
  AiffScan scan;
  const std::string_view form_type = chunk_id_text(form->form_type);
  if (form_type == "AIFC") {
    scan.variant = AiffVariant::AiffC;
  } else if (form_type != "AIFF") {
    return unexpected(Error::bad_data(FileType::Aiff, "not an AIFF or AIFF-C form"));
  }
  auto common = read_common(stream, *form, scan.variant);
  if (!common) return unexpected(std::move(common).error());

  scan.result.file_type = FileType::Aiff;
  scan.common = *common;
  if (options.read_tags) {
    if (auto read = read_tag_chunks(stream, *form, options, scan.result); !read) {
      return unexpected(std::move(read).error());
    }
  }
  // The layout is built from the form before the next line moves it away; swapping the two would
  // hand over an emptied chunk list.
  scan.result.layout = std::make_unique<IffFormLayout>(kAiffLayout, *form);
  scan.form = std::move(*form);
  return scan;
}

Result<ReadResult> read_aiff_file(ByteStream& stream, const ReadOptions& options) {
  auto scan = scan_aiff_file(stream, options);
  if (!scan) return unexpected(std::move(scan).error());
  return std::move(scan->result);
}

}  // namespace tagsmith::engine
