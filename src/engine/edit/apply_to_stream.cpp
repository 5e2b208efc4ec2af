/*
 * Walks the splices in offset order with a cursor into the old content: the kept bytes up to a
 * splice are copied through one shared buffer, the splice's bytes follow, and the cursor jumps to
 * the end of its range. The output is written without seeking, so it has to be positioned at its
 * start on entry. The last function makes the same walk over offsets alone and touches no stream.
 */
#include "engine/edit/apply_to_stream.h"

#include <algorithm>
#include <memory>

#include "engine/edit/apply_plan.h"

namespace tagsmith::engine {
namespace {

// Copies [from, from + length) of the source to the end of `out`.
Result<void> copy_run(ByteStream& source, uint64_t from, uint64_t length, ByteStream& out,
                      std::span<uint8_t> buffer) {
  if (length == 0) return {};
  if (auto moved = source.seek(from); !moved) return moved;
  while (length > 0) {
    const auto chunk = buffer.first(static_cast<size_t>(std::min<uint64_t>(length, buffer.size())));
    size_t filled = 0;
    // A read may deliver less than asked for, so the chunk is filled before it is written; 0 bytes
    // means the source ended early.
    while (filled < chunk.size()) {
      auto n = source.read(chunk.subspan(filled));
      if (!n) return unexpected(std::move(n).error());
      if (*n == 0) return unexpected(Error::io(kUnexpectedEof));
      filled += *n;
    }
    if (auto written = out.write(chunk); !written) return written;
    length -= chunk.size();
  }
  return {};
}

}  // namespace

Result<void> apply_plan_to_stream(ByteStream& source, const EditPlan& plan, ByteStream& out) {
  if (auto checked = check_plan(plan); !checked) return checked;
  auto size = source.size();
  if (!size) return unexpected(std::move(size).error());
  if (*size < plan.source_size) return unexpected(Error::io(kUnexpectedEof));
  const size_t chunk = static_cast<size_t>(std::min<uint64_t>(kMoveChunk, plan.source_size));
  auto buffer = std::make_unique_for_overwrite<uint8_t[]>(std::max<size_t>(chunk, 1));
  const std::span<uint8_t> window(buffer.get(), std::max<size_t>(chunk, 1));
  uint64_t position = 0;
  for (const Splice& splice : plan.splices) {
    // The subtraction is unsigned and relies on sorted, separate ranges: an offset below the
    // cursor would wrap to a huge length.
    if (auto copied = copy_run(source, position, splice.range.offset - position, out, window);
        !copied) {
      return copied;
    }
    if (auto written = out.write(splice.bytes); !written) return written;
    position = splice.range.end();
  }
  return copy_run(source, position, plan.source_size - position, out, window);
}

bool plan_moves_kept_bytes(const EditPlan& plan) {
  int64_t shift = 0;  // how far the bytes after the splices seen so far move
  uint64_t position = 0;
  for (const Splice& splice : plan.splices) {
    // Deleting 10 bytes at 0 makes the shift -10, so a later splice at 50 finds kept bytes 10 to
    // 50 moving.
    if (shift != 0 && splice.range.offset > position) return true;
    shift += static_cast<int64_t>(splice.bytes.size()) - static_cast<int64_t>(splice.range.length);
    position = splice.range.end();
  }
  return shift != 0 && plan.source_size > position;
}

}  // namespace tagsmith::engine
