/*
 * Turns the bytes of a tag into an Id3v2Tag. The header is checked first, then the body is cut to
 * the size it states, unsynchronisation is undone, the extended header is split off and the rest
 * is read as frames. Each step works on what the one before it left in `body`, so their order
 * matters.
 */
#include "engine/id3v2/tag_parser.h"

#include "engine/id3v2/extended_header.h"
#include "engine/id3v2/frame_reader.h"
#include "engine/id3v2/implicit_conversions.h"
#include "engine/id3v2/unsynchronisation.h"

namespace tagsmith::engine::id3v2 {

Result<std::unique_ptr<Id3v2Tag>> parse_tag(const SharedBytes& bytes, const ReadOptions& options) {
  const auto header = parse_id3v2_header(bytes.span());
  if (!header) return unexpected(Error::fake_tag());
  if (auto usable = check_id3v2_header(*header); !usable) {
    return unexpected(std::move(usable).error());
  }
  if (header->total_size() > bytes.size()) return unexpected(Error::size_mismatch());
  return parse_tag_after_header(*header, bytes.slice_from(Id3v2Header::kSize), options);
}

Result<std::unique_ptr<Id3v2Tag>> parse_tag_after_header(const Id3v2Header& header,
                                                         const SharedBytes& rest,
                                                         const ReadOptions& options) {
  // Only the body has to fit here; bytes behind it, such as a footer, are left unread.
  if (header.size > rest.size()) return unexpected(Error::size_mismatch());
  SharedBytes body = rest.slice(0, header.size);
  // Up to ID3v2.3 unsynchronisation covers the whole tag after its header;
  // in ID3v2.4 it is a matter of each frame.
  if (header.unsynchronised() && header.major < 4) {
    // Without a stuffed pair `body` keeps viewing the caller's buffer; otherwise it moves to a
    // new, shorter one, and header.size no longer gives its length.
    if (auto resynchronised = remove_unsynchronisation(body.span())) {
      body = SharedBytes::adopt(std::move(*resynchronised));
    }
  }

  SharedBytes extended_header;
  if (header.has_extended_header()) {
    auto length = extended_header_length(body.span(), header.major);
    if (!length) return unexpected(std::move(length).error());
    extended_header = body.slice(0, *length);
    body = body.slice_from(*length);
  }

  auto frames = read_frames(body, header, options);
  if (!frames) return unexpected(std::move(frames).error());
  if (options.implicit_conversions) apply_implicit_conversions(*frames, header.major);
  // total_size() comes from the header, so it does not shrink with a resynchronised body.
  return std::make_unique<Id3v2Tag>(header, std::move(extended_header), std::move(*frames),
                                    options.read_pictures, header.total_size());
}

}  // namespace tagsmith::engine::id3v2
