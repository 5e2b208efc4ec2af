// The per-thread mark of JavaScript threads: set on every thread that runs a
// registration, never cleared. Only marked threads touch host references
// directly; every other thread goes through a release channel.
#pragma once

namespace tagsmith::binding {

void mark_javascript_thread() noexcept;
bool is_javascript_thread() noexcept;

}  // namespace tagsmith::binding
