/*
 * Checks depth and count before counting, so a refused box leaves the count unchanged and exactly
 * max_boxes can pass.
 */
#include "engine/mp4/box_budget.h"

#include "engine/mp4/mp4_errors.h"

namespace tagsmith::engine::mp4 {

Result<void> BoxBudget::admit(uint32_t depth) {
  if (depth > limits_.max_depth) return unexpected(Error::mp4_atom(detail::kTooDeep));
  if (boxes_ >= limits_.max_boxes) return unexpected(Error::mp4_atom(detail::kTooMany));
  ++boxes_;
  return {};
}

}  // namespace tagsmith::engine::mp4
