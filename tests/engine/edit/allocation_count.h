// Counts the allocations made through operator new on this thread while an
// AllocationCount is alive (the replacement operator new lives in
// allocation_count.cpp, in this test program only).
#pragma once

#include <cstddef>
#include <vector>

namespace tagsmith::engine::testing {

class AllocationCount {
 public:
  AllocationCount();
  AllocationCount(const AllocationCount&) = delete;
  AllocationCount& operator=(const AllocationCount&) = delete;
  ~AllocationCount();

  // The size of each allocation so far (at most the first 16).
  std::vector<size_t> sizes() const;
  size_t count() const;
};

}  // namespace tagsmith::engine::testing
