// A read-only view of what a plan makes of a source stream, without building
// it: reads come from the splices' bytes or from the source where the plan
// keeps it. For checking saves of files too large to copy.
#pragma once

#include <algorithm>
#include <cstring>

#include "engine/edit/edit_plan.h"
#include "engine/io/byte_stream.h"

namespace tagsmith::engine::mp4::testing {

class PlannedStream final : public ByteStream {
 public:
  PlannedStream(ByteStream& source, const EditPlan& plan) : source_(source) {
    uint64_t old_position = 0;
    for (const Splice& splice : plan.splices) {
      keep(old_position, splice.range.offset - old_position);
      if (!splice.bytes.empty()) pieces_.push_back({size_, splice.bytes.size(), 0, &splice.bytes});
      size_ += splice.bytes.size();
      old_position = splice.range.end();
    }
    keep(old_position, plan.source_size - old_position);
  }

  Result<size_t> read(std::span<uint8_t> dst) override {
    size_t done = 0;
    while (done < dst.size() && position_ < size_) {
      const auto piece = std::find_if(pieces_.begin(), pieces_.end(), [&](const Piece& p) {
        return position_ >= p.at && position_ < p.at + p.length;
      });
      const uint64_t skip = position_ - piece->at;
      const size_t n =
          static_cast<size_t>(std::min<uint64_t>(dst.size() - done, piece->length - skip));
      if (piece->bytes != nullptr) {
        std::memcpy(dst.data() + done, piece->bytes->data() + skip, n);
      } else {
        if (auto moved = source_.seek(piece->from + skip); !moved) return unexpected(moved.error());
        size_t got = 0;
        while (got < n) {
          auto r = source_.read(dst.subspan(done + got, n - got));
          if (!r) return r;
          if (*r == 0) return unexpected(Error::io(kUnexpectedEof));
          got += *r;
        }
      }
      done += n;
      position_ += n;
    }
    return done;
  }
  Result<void> seek(uint64_t position) override {
    position_ = position;
    return {};
  }
  uint64_t position() const noexcept override { return position_; }
  Result<uint64_t> size() override { return size_; }

 private:
  struct Piece {
    uint64_t at;  // in the planned content
    uint64_t length;
    uint64_t from;                      // in the source, for kept bytes
    const std::vector<uint8_t>* bytes;  // the splice's bytes, or nullptr
  };
  void keep(uint64_t from, uint64_t length) {
    if (length != 0) pieces_.push_back({size_, length, from, nullptr});
    size_ += length;
  }

  ByteStream& source_;
  std::vector<Piece> pieces_;
  uint64_t size_ = 0;
  uint64_t position_ = 0;
};

}  // namespace tagsmith::engine::mp4::testing
