/*
 * Replaces the global operator new and delete to tally allocations in thread-local state;
 * AllocationCount objects hold nothing themselves, so constructing a second one on a thread
 * restarts the first one's tally.
 */
#include "edit/allocation_count.h"

#include <array>
#include <cstdlib>
#include <new>

namespace {

// Plain thread-local values: recording must not allocate.
thread_local bool counting = false;
thread_local size_t allocations = 0;
thread_local std::array<size_t, 16> allocation_sizes{};

}  // namespace

void* operator new(size_t size) {
  if (counting) {
    // From the 17th allocation on, only the count grows.
    if (allocations < allocation_sizes.size()) allocation_sizes[allocations] = size;
    ++allocations;
  }
  // malloc(0) may return null, which would be mistaken for exhaustion and throw.
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
  std::free(memory);
}

void operator delete(void* memory, size_t) noexcept {
  std::free(memory);
}

namespace tagsmith::engine::testing {

AllocationCount::AllocationCount() {
  allocations = 0;
  counting = true;
}

AllocationCount::~AllocationCount() {
  counting = false;
}

std::vector<size_t> AllocationCount::sizes() const {
  const size_t n = allocations < allocation_sizes.size() ? allocations : allocation_sizes.size();
  const bool was_counting = counting;
  // The result vector allocates through the operator new above and would otherwise add itself to
  // the tally.
  counting = false;
  std::vector<size_t> result(allocation_sizes.begin(),
                             allocation_sizes.begin() + static_cast<ptrdiff_t>(n));
  counting = was_counting;
  return result;
}

size_t AllocationCount::count() const {
  return allocations;
}

}  // namespace tagsmith::engine::testing
