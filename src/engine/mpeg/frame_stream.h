// What MPEG audio and ADTS files share: a search for the first frame header
// that starts a stream (frame_sync.h) over a small window, and the layout a
// writer needs.
// Kept header-only so that the AAC reader shares it without linking the MPEG
// part.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/framed/framed_layout.h"
#include "engine/id3v2/id3v2_header.h"
#include "engine/id3v2/id3v2_tag.h"
#include "engine/id3v2/leading_tags.h"
#include "engine/io/byte_stream.h"
#include "engine/io/stream_read.h"
#include "engine/mpeg/frame_sync.h"
#include "engine/native_tag.h"
#include "engine/read_options.h"
#include "engine/read_result.h"
#include "engine/trailing/trailing_tags.h"

namespace tagsmith::engine {

// Where the parts of a frame stream lie.
struct FrameStreamLayout {
  uint64_t leading_tags_end = 0;  // end of the leading ID3v2 tags; 0 without any
  uint64_t first_frame = 0;       // offset of the first frame header
  uint64_t audio_end = 0;         // where the trailing tags begin
};

template <class Header>
struct FoundFrame {
  uint64_t offset = 0;
  Header header;
};

// Looks for the first offset in [from, from + max_junk] where a frame header
// of the kind starts a stream by the frame-sync rule (frame_sync.h). Reads one
// window of at most max_junk + header size bytes, never more than the stream
// still holds, and the few bytes each check needs beyond it.
template <class Kind>
Result<std::optional<FoundFrame<typename Kind::Header>>> find_frame_header(ByteStream& stream,
                                                                           uint64_t from,
                                                                           uint32_t max_junk) {
  using Found = std::optional<FoundFrame<typename Kind::Header>>;
  auto search = start_frame_sync_search(stream, from, max_junk, Kind::kHeaderSize);
  if (!search) return unexpected(std::move(search).error());
  const size_t window_size = search->window().bytes().size();
  for (size_t offset = 0; offset + Kind::kHeaderSize <= window_size; ++offset) {
    auto header = confirmed_header_at<Kind>(*search, from + offset);
    if (!header) return unexpected(std::move(header).error());
    if (*header) return Found(FoundFrame<typename Kind::Header>{from + offset, **header});
  }
  return Found{};
}

// A read frame stream with the layout a writer needs.
template <class Header>
struct FrameStreamScan {
  ReadResult result;
  FrameStreamLayout layout;
  Header first_frame;
};

// How one kind of frame stream is read: its file type, its frames (a Kind of
// frame_sync.h), and which tags may follow its frames.
template <class Kind>
struct FrameStreamKind {
  FileType file_type;
  std::string_view missing_frame;  // the error text when no frame is found
  TrailingScan trailing;
};

// Reads the leading ID3v2 tags, finds the first frame header within the junk
// limit behind them, and reads the trailing tags. The frames themselves are
// not read. The read result carries the layout a save works from, unless the
// tags were not read (without the trailing tags' places nothing can be saved).
template <class Kind, class Header = typename Kind::Header>
Result<FrameStreamScan<Header>> scan_frame_stream(ByteStream& stream, const ReadOptions& options,
                                                  const FrameStreamKind<Kind>& kind) {
  auto leading = read_leading_id3v2(stream, 0, options);
  if (!leading) return unexpected(std::move(leading).error());

  auto frame = find_frame_header<Kind>(stream, leading->end, options.max_junk_bytes);
  if (!frame) return unexpected(std::move(frame).error());
  if (!*frame) return unexpected(Error::bad_data(kind.file_type, kind.missing_frame));
  const uint64_t first_frame = (*frame)->offset;

  FrameStreamScan<Header> scan;
  scan.result.file_type = kind.file_type;
  scan.first_frame = (*frame)->header;
  scan.layout.leading_tags_end = leading->end;
  scan.layout.first_frame = first_frame;
  if (leading->tag) scan.result.tags.push_back(std::move(leading->tag));

  if (options.read_tags) {
    auto trailing = read_trailing_tags(stream, first_frame, options, kind.trailing);
    if (!trailing) return unexpected(std::move(trailing).error());
    scan.layout.audio_end = trailing->audio_end;
    if (trailing->ape) scan.result.tags.push_back(std::move(trailing->ape));
    if (trailing->id3v1) scan.result.tags.push_back(std::move(trailing->id3v1));
    scan.result.layout = std::make_unique<FramedLayout>(
        kind.file_type, framed_ranges(ByteRange{0, leading->end}, *trailing));
  } else {
    auto size = stream.size();
    if (!size) return unexpected(std::move(size).error());
    scan.layout.audio_end = *size;
  }
  return scan;
}

}  // namespace tagsmith::engine
