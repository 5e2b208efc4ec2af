// The one procedure of the three file writes (writeTags, clearTags,
// writeCoverImageToFile): a handle of the file, its write lock, the plan
// worked out through a view of that handle that cannot write, then the target
// chosen and the plan applied.
//
// The target: a plan that moves no kept byte is applied in place (only the
// new bytes are written); any other goes to a replacement file renamed over
// the original, or, where none can be made, in place with undo.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "binding/error.h"
#include "binding/js_conversion.h"
#include "engine/edit/edit_plan.h"
#include "engine/io/byte_stream.h"

namespace tagsmith {

struct FileWriteSteps {
  // Works the change out from the file's content; called once at most (it may
  // consume the record).
  std::function<binding::Result<engine::EditPlan>(engine::ByteStream&)> plan;
  // The prefix of a failed read-only open.
  std::string_view open_failed;
  // The prefix of a failed open for writing after the plan.
  std::string_view write_open_failed;
  // Whether the file is opened for writing before the plan (so that a file
  // the caller may not write fails at once, with open_failed: that one
  // read-write handle then serves the lock, the plan and the write) or for
  // reading first and for writing only once the plan is known (a second
  // handle, whose failure gives write_open_failed).
  bool write_open_first = true;
  // When set, a failure of the file itself during the plan gives this prefix
  // and the system's text, instead of the plan's message.
  std::string_view plan_read_failed;
  // The prefix of a failure while the plan is applied.
  std::string_view apply_failed;
};

binding::Result<binding::Nothing> write_file(const std::string& path, const FileWriteSteps& steps);

}  // namespace tagsmith
