// Saving a read result through its container's layout alone, for the tests
// of the folders that link one engine part (and so not the engine's save):
// the plan the layout makes, applied both to new bytes and in place over a
// copy, as save_to_bytes() and save() do. The two must agree.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine/edit/apply_plan.h"
#include "engine/io/memory_stream.h"
#include "engine/read_result.h"
#include "engine/write_options.h"

namespace tagsmith::engine::testing {

struct LayoutSave {
  EditPlan plan;
  std::vector<uint8_t> bytes;
};

// Saves a result read from `data`: the plan, and the new bytes (the same
// from both applications, or a test failure).
inline Result<LayoutSave> save_with_layout(const std::vector<uint8_t>& data,
                                           const ReadResult& result,
                                           const WriteOptions& options = {}) {
  EXPECT_NE(result.layout, nullptr);
  if (!result.layout) return unexpected(Error::unsupported_tag());
  SpanStream source(data);
  auto plan = result.layout->plan_save(SaveRequest{result.file_type, result.tags, source, options});
  if (!plan) return unexpected(std::move(plan).error());
  if (auto checked = check_plan(*plan); !checked) return unexpected(std::move(checked).error());
  auto to_bytes = apply_plan_to_bytes(data, *plan);
  MemoryStream in_place(data);
  auto applied = apply_plan_in_place(in_place, *plan);
  EXPECT_EQ(applied.has_value(), to_bytes.has_value());
  if (!to_bytes) return unexpected(std::move(to_bytes).error());
  if (!applied) return unexpected(std::move(applied).error());
  EXPECT_EQ(in_place.bytes(), *to_bytes) << "the plan applied in place and to bytes differ";
  return LayoutSave{std::move(*plan), std::move(*to_bytes)};
}

}  // namespace tagsmith::engine::testing
