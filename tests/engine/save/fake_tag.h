// A tag of any format that renders bytes the test chose (or fails to), so
// that container saves are tested apart from the tag formats' renderers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/native_tag.h"
#include "engine/read_result.h"

namespace tagsmith::engine::testing {

class FakeTag final : public NativeTag {
 public:
  FakeTag(TagFormat format, std::vector<uint8_t> rendered, bool empty = false)
      : format_(format), rendered_(std::move(rendered)), empty_(empty) {}

  // A tag whose render fails with this text.
  static std::unique_ptr<FakeTag> failing(TagFormat format, std::string text) {
    auto tag = std::make_unique<FakeTag>(format, std::vector<uint8_t>{});
    tag->failure_ = std::move(text);
    return tag;
  }

  TagFormat format() const noexcept override { return format_; }
  GenericTag to_generic() const override { return GenericTag{format_, {}, {}}; }
  bool is_empty() const noexcept override { return empty_; }
  Result<std::vector<uint8_t>> render(const WriteOptions&) const override {
    if (failure_) return unexpected(Error::encode_failed(std::nullopt, *failure_));
    return rendered_;
  }

 private:
  TagFormat format_;
  std::vector<uint8_t> rendered_;
  bool empty_;
  std::optional<std::string> failure_;
};

// Puts a fake tag in place of the result's tag of its format (or after the
// others), bypassing the check of what the file type carries.
inline void put_tag(ReadResult& result, std::unique_ptr<NativeTag> tag) {
  for (auto& existing : result.tags) {
    if (existing->format() == tag->format()) {
      existing = std::move(tag);
      return;
    }
  }
  result.tags.push_back(std::move(tag));
}

}  // namespace tagsmith::engine::testing
