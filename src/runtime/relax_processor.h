// The pause a spinning thread makes between two looks at what it waits for:
// it lets the processor's other hardware thread run and saves power while
// the value it watches has not changed.
#pragma once

namespace tagsmith::runtime {

inline void relax_processor() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
  asm volatile("yield");
#endif
}

}  // namespace tagsmith::runtime
