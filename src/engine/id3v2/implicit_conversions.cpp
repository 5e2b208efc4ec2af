/*
 * Rewrites, in place, the frame IDs of tags older than ID3v2.4. All frames are renamed from their
 * stored IDs first, then the date parts are merged, and only then does TYER become TDRC, since the
 * merge finds the year by its old ID.
 */
#include "engine/id3v2/implicit_conversions.h"

#include <string>
#include <string_view>

#include "engine/id3v2/frame_ids.h"

namespace tagsmith::engine::id3v2 {
namespace {

bool is_four_digits(std::string_view text) noexcept {
  if (text.size() != 4) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The first value of the first decoded text frame with this ID, when it is
// four digits.
Frame* first_four_digit_frame(std::vector<Frame>& frames, std::string_view id) {
  for (Frame& frame : frames) {
    if (frame.id != id || frame.state != FrameState::Decoded) continue;
    const auto* text = std::get_if<TextFields>(&frame.fields);
    if (text && !text->values.empty() && is_four_digits(text->values.front())) return &frame;
    // Only the first decoded frame with the ID counts; if its value is not four digits, later ones
    // are not tried.
    return nullptr;
  }
  return nullptr;
}

const std::string& first_value(const Frame& frame) {
  return std::get<TextFields>(frame.fields).values.front();
}

void merge_date(std::vector<Frame>& frames) {
  Frame* year = first_four_digit_frame(frames, "TYER");
  if (!year) return;
  std::string date = first_value(*year);
  if (Frame* day_month = first_four_digit_frame(frames, "TDAT")) {
    const std::string& ddmm = first_value(*day_month);
    date += '-' + ddmm.substr(2, 2) + '-' + ddmm.substr(0, 2);
    // Looked for only after a usable TDAT, so a TIME without a day and month stays unmerged.
    if (Frame* time = first_four_digit_frame(frames, "TIME")) {
      const std::string& hhmm = first_value(*time);
      date += 'T' + hhmm.substr(0, 2) + ':' + hhmm.substr(2, 2);
      time->id = "TDRC";
      time->state = FrameState::MergedIntoDate;
    }
    // Sharing the year's final ID lets frames_reading_as find the merged parts with it, so
    // replacing the date covers them too.
    day_month->id = "TDRC";
    day_month->state = FrameState::MergedIntoDate;
  }
  std::get<TextFields>(year->fields).values.front() = std::move(date);
}

}  // namespace

void apply_implicit_conversions(std::vector<Frame>& frames, uint8_t major) {
  if (major >= 4) return;
  for (Frame& frame : frames) {
    // The renaming has to leave TYER, TDAT and TIME recognisable, because merge_date searches for
    // exactly these.
    frame.id = std::string(layout_id(frame.stored_id, major));
    if (auto renamed = v24_rename(frame.id)) frame.id = std::string(*renamed);
  }
  merge_date(frames);
  for (Frame& frame : frames) {
    if (frame.id == "TYER") frame.id = "TDRC";
  }
}

}  // namespace tagsmith::engine::id3v2
