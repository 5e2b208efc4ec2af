// A table row for reading a committed fixture with one container reader.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/io/memory_stream.h"
#include "engine/read_result.h"
#include "mpeg/read_check.h"
#include "support/fixtures.h"

namespace tagsmith::engine::testing {

struct FixtureCase {
  std::string path;                // under tests/fixtures/
  bool readable;                   // false: the read must fail
  std::vector<TagFormat> formats;  // the tags found, in file order
};

template <class Reader>
void check_fixtures(const std::vector<FixtureCase>& cases, FileType type, Reader reader) {
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.path);
    const std::vector<uint8_t> bytes = fixture_bytes(c.path);
    SpanStream stream(bytes);
    Result<ReadResult> read = reader(stream, ReadOptions{});
    if (!c.readable) {
      EXPECT_FALSE(read);
      continue;
    }
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(read->file_type, type);
    EXPECT_EQ(formats(*read), c.formats);
  }
}

}  // namespace tagsmith::engine::testing
