/*
 * Turns a read result into changes to the data it came from. Both ways of saving get their edit
 * plan from plan_save and differ in where it is applied: to the writer in place, or to a new byte
 * vector.
 */
#include "engine/save.h"

#include "engine/edit/apply_plan.h"
#include "engine/io/memory_stream.h"
#include "engine/probe.h"

namespace tagsmith::engine {

Result<EditPlan> plan_save(const ReadResult& result, ByteStream& data,
                           const WriteOptions& options) {
  // The data is recognised again from its start, wherever the stream stands.
  if (auto rewound = data.seek(0); !rewound) return unexpected(std::move(rewound).error());
  auto type = probe(data);
  if (!type) return unexpected(std::move(type).error());
  // A failed probe was returned above; an empty value here means the probe ran and recognised
  // nothing.
  if (!*type) return unexpected(Error::unknown_format());
  if (**type != result.file_type) return unexpected(data_changed(**type));
  if (!result.layout) {
    return unexpected(Error::encode_failed(result.file_type, "writing tags is not supported yet"));
  }
  return result.layout->plan_save(SaveRequest{result.file_type, result.tags, data, options});
}

Result<void> save(const ReadResult& result, ByteStream& writer, const WriteOptions& options) {
  auto plan = plan_save(result, writer, options);
  if (!plan) return unexpected(std::move(plan).error());
  // With no changes planned, the save succeeds without touching the writer.
  if (plan->empty()) return {};
  return apply_plan_in_place(writer, *plan);
}

Result<std::vector<uint8_t>> save_to_bytes(const ReadResult& result, std::span<const uint8_t> data,
                                           const WriteOptions& options) {
  // Planning and applying use the same span, so the plan's offsets match the bytes.
  SpanStream source(data);
  auto plan = plan_save(result, source, options);
  if (!plan) return unexpected(std::move(plan).error());
  return apply_plan_to_bytes(data, *plan);
}

}  // namespace tagsmith::engine
