#include "engine/edit/in_place_edit.h"

#include <algorithm>

#include "engine/io/stream_read.h"

namespace tagsmith::engine {
namespace {

Result<void> write_at(ByteStream& stream, uint64_t offset, std::span<const uint8_t> src) {
  if (auto moved = stream.seek(offset); !moved) return moved;
  return stream.write(src);
}

bool overlap(uint64_t a, uint64_t b, uint64_t length) noexcept {
  return a < b + length && b < a + length;
}

}  // namespace

InPlaceEdit::InPlaceEdit(ByteStream& stream, const EditPlan& plan, size_t move_chunk)
    : stream_(stream), plan_(plan), old_size_(plan.source_size), new_size_(plan.result_size()) {
  // The kept runs between the splices, where each lands, and where each
  // splice's new bytes go.
  //
  // A splice that keeps its length does not change how far the bytes behind
  // it move, so the runs on both sides of it move as one, its old bytes with
  // them (its new bytes are written over them afterwards): a plan that
  // patches every page of a stream then moves in whole chunks, not page by
  // page.
  std::vector<Move> runs;
  std::optional<size_t> growing;  // the last run, while only same-length splices follow it
  uint64_t old_position = 0;
  uint64_t new_position = 0;
  targets_.reserve(plan.splices.size());
  for (const Splice& splice : plan.splices) {
    const uint64_t kept = splice.range.offset - old_position;
    if (kept > 0) {
      if (growing) {
        runs[*growing].length = splice.range.offset - runs[*growing].from;
      } else {
        runs.push_back({old_position, new_position, kept});
        growing = runs.size() - 1;
      }
    }
    new_position += kept;
    targets_.push_back(new_position);
    new_position += splice.bytes.size();
    old_position = splice.range.end();
    if (splice.range.length != splice.bytes.size()) growing.reset();
  }
  if (old_size_ > old_position) {
    if (growing) {
      runs[*growing].length = old_size_ - runs[*growing].from;
    } else {
      runs.push_back({old_position, new_position, old_size_ - old_position});
    }
  }

  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    if (run->to > run->from) moves_.push_back(*run);
  }
  for (const Move& run : runs) {
    if (run.to < run.from) moves_.push_back(run);
  }
  uint64_t longest = 0;
  for (const Move& m : moves_) longest = std::max(longest, m.length);
  write_chunk_ = std::max<size_t>(move_chunk, 1);
  buffer_ = FillableBytes(static_cast<size_t>(std::min<uint64_t>(longest, write_chunk_)));
}

Result<void> InPlaceEdit::run() {
  auto applied = apply();
  if (!applied) (void)undo();  // the failed step's error is the one to report
  return applied;
}

Result<void> InPlaceEdit::apply() {
  if (auto saved = save_replaced(); !saved) return saved;
  // The last look before the first change: a file cut meanwhile (by another
  // process) is not the content the plan was made for.
  auto size = stream_.size();
  if (!size) return unexpected(std::move(size).error());
  if (*size != old_size_) {
    return unexpected(Error::encode_failed(std::nullopt, "an edit plan is for other data"));
  }
  if (new_size_ > old_size_) {
    reserved_ = true;
    if (auto reserved = stream_.reserve(new_size_); !reserved) return reserved;
  }
  for (; moves_done_ < moves_.size(); ++moves_done_, moved_ = 0) {
    if (auto moved = transfer(moves_[moves_done_], moved_, writing_); !moved) return moved;
  }
  if (auto written = write_splices(); !written) return written;
  if (new_size_ < old_size_) return stream_.truncate(new_size_);
  return {};
}

Result<void> InPlaceEdit::save_replaced() {
  for (const Splice& splice : plan_.splices) {
    // Above the new length nothing is written, except where a same-length
    // splice moves with the runs around it: undoing that move brings its new
    // bytes back to its old place.
    const bool moves_along = splice.range.length == splice.bytes.size();
    const uint64_t end = moves_along ? splice.range.end() : std::min(splice.range.end(), new_size_);
    if (splice.range.offset >= end) continue;
    Saved saved{splice.range.offset, FillableBytes(static_cast<size_t>(end - splice.range.offset))};
    if (auto read = read_exact_at(stream_, saved.offset, saved.bytes.span()); !read) return read;
    saved_.push_back(std::move(saved));
  }
  return {};
}

Result<void> InPlaceEdit::transfer(const Move& m, uint64_t& done, std::optional<Move>& writing) {
  const bool forwards = m.to > m.from;
  while (done < m.length) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer_.size(), m.length - done));
    // Towards the end the run is moved from its end, towards the start from
    // its start, so a chunk never lands on bytes still to be read.
    const uint64_t start = forwards ? m.length - done - n : done;
    const std::span<uint8_t> chunk(buffer_.span().data(), n);
    if (auto read = read_exact_at(stream_, m.from + start, chunk); !read) return read;
    writing = Move{m.from + start, m.to + start, n};
    written_ = true;
    if (auto wrote = write_at(stream_, m.to + start, chunk); !wrote) return wrote;
    writing.reset();
    done += n;
  }
  return {};
}

Result<void> InPlaceEdit::write_splices() {
  for (size_t i = plan_.splices.size(); i-- > 0;) {
    const std::span<const uint8_t> bytes = plan_.splices[i].bytes;
    // From the end of the splice to its start, in pieces of at most the move
    // chunk; past a page, the header at the start on its own, last of all.
    const size_t head = bytes.size() > kOneWriteSplice ? kSpliceHead : 0;
    size_t end = bytes.size();
    while (end > 0) {
      const size_t piece = end > head ? std::min(end - head, write_chunk_) : end;
      written_ = true;
      if (auto written =
              write_at(stream_, targets_[i] + (end - piece), bytes.subspan(end - piece, piece));
          !written) {
        return written;
      }
      end -= piece;
    }
  }
  return {};
}

Result<void> InPlaceEdit::restore_chunk(const Move& chunk) {
  // Only a chunk that overlaps its target can have overwritten its own source;
  // the buffer still holds it.
  if (!overlap(chunk.from, chunk.to, chunk.length)) return {};
  return write_at(stream_, chunk.from, buffer_.span().first(static_cast<size_t>(chunk.length)));
}

Result<void> InPlaceEdit::undo() {
  if (written_) {
    if (writing_) {
      if (auto restored = restore_chunk(*writing_); !restored) return restored;
    }
    // Each move undone is a move back; none lands on bytes that a later one
    // still has to move back, since the moves were made in the reverse order.
    std::optional<Move> none;
    if (moves_done_ < moves_.size() && moved_ > 0) {
      const Move& m = moves_[moves_done_];
      const uint64_t start = m.to > m.from ? m.length - moved_ : 0;
      uint64_t done = 0;
      if (auto back = transfer({m.to + start, m.from + start, moved_}, done, none); !back) {
        return back;
      }
    }
    for (size_t i = std::min(moves_done_, moves_.size()); i-- > 0;) {
      const Move& m = moves_[i];
      uint64_t done = 0;
      if (auto back = transfer({m.to, m.from, m.length}, done, none); !back) return back;
    }
    for (Saved& saved : saved_) {
      if (auto restored = write_at(stream_, saved.offset, saved.bytes.span()); !restored) {
        return restored;
      }
    }
  }
  if (reserved_) return stream_.truncate(old_size_);
  return {};
}

}  // namespace tagsmith::engine
