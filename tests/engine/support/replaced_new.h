// Replaces the global operator new and delete of the test program, so that a
// test can watch the sizes it allocates: every allocation through operator
// new, the nothrow forms included, first passes its size to
// note_allocation(), which the including test defines. The replacements
// cannot be inline: include this header in one file of a test program only.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace tagsmith::engine::testing {

// Called with the size of every allocation; must not allocate.
void note_allocation(size_t size);

}  // namespace tagsmith::engine::testing

namespace tagsmith::engine::testing::replaced_new {

inline void* allocate(size_t size) {
  note_allocation(size);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace tagsmith::engine::testing::replaced_new

void* operator new(size_t size) {
  return tagsmith::engine::testing::replaced_new::allocate(size);
}
void* operator new[](size_t size) {
  return tagsmith::engine::testing::replaced_new::allocate(size);
}
// The standard library's temporary buffers (std::stable_partition) take
// the nothrow form.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return tagsmith::engine::testing::replaced_new::allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  try {
    return tagsmith::engine::testing::replaced_new::allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
  std::free(p);
}
