/*
 * Walks the frame headers of a tag body, then decodes each body in stages: flag bytes first, then
 * the content they describe, then the fields in that content. Each stage reads what the one before
 * it stored in the frame, so their order is fixed. One Budgets object serves all frames of a tag.
 * The parsing mode decides whether a failed stage ends the read or only marks that frame.
 */
#include "engine/id3v2/frame_reader.h"

#include "engine/id3v2/frame_content.h"
#include "engine/id3v2/frame_fields.h"
#include "engine/id3v2/frame_ids.h"
#include "engine/id3v2/frame_walk.h"

namespace tagsmith::engine::id3v2 {
namespace {

// What a tag's frames may still use of the per-tag limits.
struct Budgets {
  size_t inflated_bytes = kMaxInflatedBytesPerTag;
  size_t values = kMaxValuesPerTag;
};

// Fills in flags, content, state and fields; an error leaves the frame as
// far as it got.
Result<void> decode_frame(Frame& frame, const Id3v2Header& header, const ReadOptions& options,
                          Budgets& budgets) {
  // Only an ID3v2.4 tag hands its header's unsynchronisation bit down to the frames; for versions
  // 2 and 3 this argument is false.
  auto parsed = parse_frame_flags(frame.raw.span(), frame.flags.stored, header.major,
                                  header.major == 4 && header.unsynchronised());
  if (!parsed) return unexpected(std::move(parsed).error());
  frame.flags = parsed->flags;
  frame.stored_data = frame_data(frame.raw, *parsed);

  auto content = frame_content(*frame.stored_data, frame.flags, budgets.inflated_bytes);
  if (!content) return unexpected(std::move(content).error());
  frame.content = std::move(*content);
  // Encrypted data cannot be split into fields, so they stay monostate. This counts as success, so
  // such a frame passes strict mode too.
  if (frame.flags.encryption_method) {
    frame.state = FrameState::Encrypted;
    return {};
  }

  auto fields = decode_fields(layout_id(frame.stored_id, header.major), frame.content.span(),
                              header.major, options.parsing_mode, budgets.values);
  if (!fields) return unexpected(std::move(fields).error());
  frame.fields = std::move(*fields);
  return {};
}

}  // namespace

Result<std::vector<Frame>> read_frames(const SharedBytes& area, const Id3v2Header& header,
                                       const ReadOptions& options) {
  auto slots = walk_frames(area.span(), header.major, options.parsing_mode);
  if (!slots) return unexpected(std::move(slots).error());

  Budgets budgets;
  std::vector<Frame> frames;
  frames.reserve(slots->size());
  for (const FrameSlot& slot : *slots) {
    Frame frame;
    frame.stored_id = std::string(slot.id);
    frame.id = frame.stored_id;
    frame.major = header.major;
    frame.flags.stored = slot.flags;
    frame.raw = area.slice(slot.body_offset, slot.body_size);
    if (auto decoded = decode_frame(frame, header, options, budgets); !decoded) {
      if (options.parsing_mode == ParsingMode::Strict)
        return unexpected(std::move(decoded).error());
      // stored_data and content keep what the stages before the failure set, so an unset
      // stored_data means that the flag bytes already failed.
      frame.state = FrameState::Damaged;
      frame.damage = decoded.error().kind();
      frame.fields = std::monostate{};
    }
    frames.push_back(std::move(frame));
  }
  return frames;
}

}  // namespace tagsmith::engine::id3v2
