/*
 * Carries out an edit plan in the stream itself, into a byte vector or into a second stream, and
 * tells whether a plan shifts kept bytes. The three that carry it out run check_plan first, and
 * the loops rely on it: they subtract offsets with no test for underflow. Building new content is
 * one walk with `position`, the end of the last replaced range: copy the source up to the next
 * splice, add its bytes, step over its range, and copy the tail at the end. Working in place is
 * left to InPlaceEdit.
 */
#include "engine/edit/apply_plan.h"

#include <algorithm>
#include <cstring>

#include "engine/edit/in_place_edit.h"
#include "engine/io/block_pool.h"
#include "engine/io/stream_read.h"

namespace tagsmith::engine {
namespace {

Error other_data() {
  return Error::encode_failed(std::nullopt, "an edit plan is for other data");
}

// The source must be as long as the content the plan was made for.
Result<void> check_source_size(ByteStream& source, const EditPlan& plan) {
  auto size = source.size();
  if (!size) return unexpected(std::move(size).error());
  // Only the length is compared: other content of the same length passes here.
  if (*size != plan.source_size) return unexpected(other_data());
  return {};
}

// Copies [offset, offset + length) of the source to the output's position.
Result<void> copy_range(ByteStream& source, uint64_t offset, uint64_t length, ByteStream& out,
                        std::span<uint8_t> buffer) {
  // The buffer may be empty only when `length` is 0; otherwise `n` would stay 0 and the loop would
  // never end.
  for (uint64_t done = 0; done < length;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), length - done));
    const std::span<uint8_t> chunk = buffer.first(n);
    if (auto read = read_exact_at(source, offset + done, chunk); !read) return read;
    if (auto written = out.write(chunk); !written) return written;
    done += n;
  }
  return {};
}

}  // namespace

Result<void> check_plan(const EditPlan& plan) {
  uint64_t position = 0;
  bool first = true;
  for (const Splice& splice : plan.splices) {
    // A range may start where the last one ended, but an insertion may not: after a splice over 10
    // to 14, one at 14 with length 2 passes and one with length 0 is refused. `first` lets a plan
    // open with an insertion at offset 0, which equals the initial `position`.
    const bool overlaps = first ? false
                                : splice.range.offset < position ||
                                      (splice.range.offset == position && splice.range.empty());
    // An end below its offset means the sum wrapped around, which the bound on the next line could
    // miss.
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
  // Returns before the length is looked at, so a plan without splices succeeds on a stream of any
  // length.
  if (plan.empty()) return {};
  auto size = stream.size();
  if (!size) return unexpected(std::move(size).error());
  if (*size != plan.source_size) return unexpected(other_data());
  return InPlaceEdit(stream, plan, move_chunk).run();
}

Result<std::vector<uint8_t>> apply_plan_to_bytes(std::span<const uint8_t> source,
                                                 const EditPlan& plan) {
  if (auto checked = check_plan(plan); !checked) return unexpected(std::move(checked).error());
  if (plan.source_size != source.size()) return unexpected(other_data());
  const uint64_t length = plan.result_size();
  std::vector<uint8_t> out;
  // Turns a length that reserve() would throw for into an error result.
  if (length > out.max_size()) return unexpected(Error::alloc_capacity_overflow());
  // Sized without being filled: every byte is copied in exactly once.
  out.reserve(static_cast<size_t>(length));
  uint64_t position = 0;
  const auto append = [&out](std::span<const uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
  };
  for (const Splice& splice : plan.splices) {
    append(source.subspan(position, splice.range.offset - position));
    append(splice.bytes);
    position = splice.range.end();
  }
  append(source.subspan(position));
  return out;
}

Result<void> apply_plan_to_stream(ByteStream& source, const EditPlan& plan, ByteStream& out,
                                  size_t copy_chunk) {
  if (auto checked = check_plan(plan); !checked) return checked;
  if (auto sized = check_source_size(source, plan); !sized) return sized;
  auto out_size = out.size();
  if (!out_size) return unexpected(std::move(out_size).error());
  if (*out_size != 0) {
    return unexpected(Error::encode_failed(std::nullopt, "the output of an edit is not empty"));
  }
  if (auto reserved = out.reserve(plan.result_size()); !reserved) return reserved;
  if (auto rewound = out.seek(0); !rewound) return rewound;

  // The buffer need not exceed the longest kept range: with 100 source bytes and splices over 10
  // to 14 and at 60, the gaps are 10, 46 and 40, so 46 bytes do. A `copy_chunk` of 0 counts as 1,
  // to keep copy_range moving.
  uint64_t longest_kept = 0;
  uint64_t position = 0;
  for (const Splice& splice : plan.splices) {
    longest_kept = std::max(longest_kept, splice.range.offset - position);
    position = splice.range.end();
  }
  longest_kept = std::max(longest_kept, plan.source_size - position);
  // Memory of the block pool (engine/io/block_pool.h), not zero-filled: each
  // chunk is read into it before it is written, and the next save reuses it
  // without faulting fresh pages in.
  FillableBytes memory(
      static_cast<size_t>(std::min<uint64_t>(longest_kept, std::max<size_t>(copy_chunk, 1))));
  const std::span<uint8_t> buffer = memory.span();

  position = 0;
  for (const Splice& splice : plan.splices) {
    if (auto copied = copy_range(source, position, splice.range.offset - position, out, buffer);
        !copied) {
      return copied;
    }
    if (!splice.bytes.empty()) {
      if (auto written = out.write(splice.bytes); !written) return written;
    }
    position = splice.range.end();
  }
  if (auto copied = copy_range(source, position, plan.source_size - position, out, buffer);
      !copied) {
    return copied;
  }
  // A source that changed its length while it was copied is not the content
  // the plan was made for.
  return check_source_size(source, plan);
}

bool plan_moves_kept_bytes(const EditPlan& plan) noexcept {
  int64_t shift = 0;
  uint64_t position = 0;
  for (const Splice& splice : plan.splices) {
    // Tested before this splice's own change is added, as the bytes ahead of it move only by the
    // sum of the earlier ones. Changes can cancel out: 4 bytes replaced by 6, then the touching 3
    // by 1, leave a shift of 0, and what follows stays in place.
    if (shift != 0 && splice.range.offset > position) return true;
    shift += static_cast<int64_t>(splice.bytes.size()) - static_cast<int64_t>(splice.range.length);
    position = splice.range.end();
  }
  return shift != 0 && plan.source_size > position;
}

}  // namespace tagsmith::engine
