/*
 * Keeps one flag per thread, false until that thread marks itself; marking again changes nothing.
 */
#include "binding/js_thread.h"

namespace tagsmith::binding {
namespace {

thread_local bool javascript_thread = false;

}  // namespace

void mark_javascript_thread() noexcept {
  javascript_thread = true;
}

bool is_javascript_thread() noexcept {
  return javascript_thread;
}

}  // namespace tagsmith::binding
