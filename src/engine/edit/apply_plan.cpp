/*
 * Holds the check every plan must pass and the two ways of carrying one out, on a stream in place
 * or into a new byte vector. Both run check_plan first and then compare the plan's source_size
 * with the real length, because the offset arithmetic that follows is unsigned and would wrap on
 * unsorted ranges.
 */
#include "engine/edit/apply_plan.h"

#include <cstring>

#include "engine/edit/in_place_edit.h"

namespace tagsmith::engine {

Result<void> check_plan(const EditPlan& plan) {
  uint64_t position = 0;
  bool first = true;
  for (const Splice& splice : plan.splices) {
    // The first splice is exempt, as an insertion at offset 0 would otherwise meet the starting
    // position 0 and be refused. After a splice of 10 to 20, a range starting at 20 passes, but an
    // insertion at 20 does not.
    const bool overlaps = first ? false
                                : splice.range.offset < position ||
                                      (splice.range.offset == position && splice.range.empty());
    if (overlaps || splice.range.end() < splice.range.offset ||
        splice.range.end() > plan.source_size) {
      return unexpected(Error::encode_failed(std::nullopt, "an edit plan is out of order"));
    }
    position = splice.range.end();
    first = false;
  }
  return {};
}

Result<void> apply_plan_in_place(ByteStream& stream, const EditPlan& plan, size_t move_chunk) {
  if (auto checked = check_plan(plan); !checked) return checked;
  // Returns before the length is compared, so a plan without splices succeeds on a stream of
  // another length.
  if (plan.empty()) return {};
  auto size = stream.size();
  if (!size) return unexpected(std::move(size).error());
  if (*size != plan.source_size) {
    return unexpected(Error::encode_failed(std::nullopt, "an edit plan is for other data"));
  }
  return InPlaceEdit(stream, plan, move_chunk).run();
}

Result<std::vector<uint8_t>> apply_plan_to_bytes(std::span<const uint8_t> source,
                                                 const EditPlan& plan) {
  if (auto checked = check_plan(plan); !checked) return unexpected(std::move(checked).error());
  if (plan.source_size != source.size()) {
    return unexpected(Error::encode_failed(std::nullopt, "an edit plan is for other data"));
  }
  const uint64_t length = plan.result_size();
  std::vector<uint8_t> out;
  if (length > out.max_size()) return unexpected(Error::alloc_capacity_overflow());
  // Sized without being filled: every byte is copied in exactly once.
  out.reserve(static_cast<size_t>(length));
  uint64_t position = 0;
  const auto append = [&out](std::span<const uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
  };
  for (const Splice& splice : plan.splices) {
    // With 10 source bytes and one byte replacing 2 to 5, this copies 2 bytes, then the new one,
    // then the last 5: 8 in all.
    append(source.subspan(position, splice.range.offset - position));
    append(splice.bytes);
    position = splice.range.end();
  }
  append(source.subspan(position));
  return out;
}

}  // namespace tagsmith::engine
