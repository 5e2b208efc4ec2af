#include "engine/edit/apply_plan.h"

#include <algorithm>
#include <cstring>

namespace tagsmith::engine {
namespace {

// A run of old bytes that the plan keeps, and where it lands.
struct Kept {
  uint64_t from = 0;
  uint64_t to = 0;
  uint64_t length = 0;
};

std::vector<Kept> kept_runs(const EditPlan& plan) {
  std::vector<Kept> runs;
  uint64_t old_position = 0;
  uint64_t new_position = 0;
  for (const Splice& splice : plan.splices) {
    const uint64_t length = splice.range.offset - old_position;
    if (length) runs.push_back({old_position, new_position, length});
    new_position += length + splice.bytes.size();
    old_position = splice.range.end();
  }
  if (plan.source_size > old_position) {
    runs.push_back({old_position, new_position, plan.source_size - old_position});
  }
  return runs;
}

constexpr size_t kMoveChunk = size_t{1} << 20;

Result<void> read_at(ByteStream& stream, uint64_t offset, std::span<uint8_t> dst) {
  if (auto moved = stream.seek(offset); !moved) return moved;
  size_t done = 0;
  while (done < dst.size()) {
    auto n = stream.read(dst.subspan(done));
    if (!n) return unexpected(std::move(n).error());
    if (*n == 0) return unexpected(Error::io(kUnexpectedEof));
    done += *n;
  }
  return {};
}

Result<void> write_at(ByteStream& stream, uint64_t offset, std::span<const uint8_t> src) {
  if (auto moved = stream.seek(offset); !moved) return moved;
  return stream.write(src);
}

// Moves one run with a bounded buffer, in the order that never overwrites
// bytes of the run not yet moved.
Result<void> move_run(ByteStream& stream, const Kept& run, std::vector<uint8_t>& buffer) {
  uint64_t done = 0;
  while (done < run.length) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), run.length - done));
    const uint64_t start = run.to > run.from ? run.length - done - n : done;
    const std::span<uint8_t> chunk(buffer.data(), n);
    if (auto read = read_at(stream, run.from + start, chunk); !read) return read;
    if (auto written = write_at(stream, run.to + start, chunk); !written) return written;
    done += n;
  }
  return {};
}

}  // namespace

Result<void> check_plan(const EditPlan& plan) {
  uint64_t position = 0;
  bool first = true;
  for (const Splice& splice : plan.splices) {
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

Result<void> apply_plan_in_place(ByteStream& stream, const EditPlan& plan) {
  if (auto checked = check_plan(plan); !checked) return checked;
  const std::vector<Kept> runs = kept_runs(plan);
  std::vector<uint8_t> buffer(kMoveChunk);
  // Runs that move towards the end go first, last run first; then those
  // that move towards the start, first run first (see edit_plan.h).
  for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
    if (it->to > it->from) {
      if (auto moved = move_run(stream, *it, buffer); !moved) return moved;
    }
  }
  for (const Kept& run : runs) {
    if (run.to < run.from) {
      if (auto moved = move_run(stream, run, buffer); !moved) return moved;
    }
  }
  // New positions of the splices, from the kept runs before them.
  uint64_t old_position = 0;
  uint64_t position = 0;
  std::vector<uint64_t> targets;
  targets.reserve(plan.splices.size());
  for (const Splice& splice : plan.splices) {
    position += splice.range.offset - old_position;
    targets.push_back(position);
    position += splice.bytes.size();
    old_position = splice.range.end();
  }
  for (size_t i = plan.splices.size(); i-- > 0;) {
    if (plan.splices[i].bytes.empty()) continue;
    if (auto written = write_at(stream, targets[i], plan.splices[i].bytes); !written) {
      return written;
    }
  }
  if (plan.result_size() < plan.source_size) return stream.truncate(plan.result_size());
  return {};
}

Result<std::vector<uint8_t>> apply_plan_to_bytes(std::span<const uint8_t> source,
                                                 const EditPlan& plan) {
  if (auto checked = check_plan(plan); !checked) return unexpected(std::move(checked).error());
  if (plan.source_size != source.size()) {
    return unexpected(Error::encode_failed(std::nullopt, "an edit plan is for other data"));
  }
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(plan.result_size()));
  uint64_t position = 0;
  for (const Splice& splice : plan.splices) {
    out.insert(out.end(), source.begin() + static_cast<ptrdiff_t>(position),
               source.begin() + static_cast<ptrdiff_t>(splice.range.offset));
    out.insert(out.end(), splice.bytes.begin(), splice.bytes.end());
    position = splice.range.end();
  }
  out.insert(out.end(), source.begin() + static_cast<ptrdiff_t>(position), source.end());
  return out;
}

}  // namespace tagsmith::engine
