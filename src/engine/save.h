// Saving the tags of a read result into a writer that holds the same data.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/edit/edit_plan.h"
#include "engine/io/byte_stream.h"
#include "engine/read_result.h"
#include "engine/write_options.h"

namespace tagsmith::engine {

// Works out every change of a save without writing anything: the data's
// type is recognised again from its start, wherever the stream stands (none:
// "No format could be determined from the provided file"; another type: "the
// data changed since it was read"), and the result's layout plans the save
// (ContainerLayout::plan_save: the tags checked against the type, the data
// checked to be what was read, the splices put in order, unchanged ones left
// out). `data` holds the content the result was read from.
Result<EditPlan> plan_save(const ReadResult& result, ByteStream& data,
                           const WriteOptions& options = {});

// Writes every tag of the result into the writer, in the result's order,
// changing the writer's data in place with bounded memory. Nothing is written
// when planning fails.
Result<void> save(const ReadResult& result, ByteStream& writer, const WriteOptions& options = {});

// The same save into new bytes, built in one allocation from `data` (the
// content the result was read from, which is not changed).
Result<std::vector<uint8_t>> save_to_bytes(const ReadResult& result, std::span<const uint8_t> data,
                                           const WriteOptions& options = {});

}  // namespace tagsmith::engine
