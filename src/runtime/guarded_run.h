// Running a task body so that an abnormal end (a C++ exception of any kind)
// becomes a value the caller can report instead of a lost task.
#pragma once

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace tagsmith::runtime {

// Thrown where an internal invariant fails. It carries a fixed literal,
// never a composed text, so that reporting it cannot fail in turn.
class InternalFault : public std::exception {
 public:
  explicit InternalFault(const char* literal) noexcept : literal_(literal) {}
  const char* what() const noexcept override { return literal_; }

 private:
  const char* literal_;
};

// The text reported for an abnormal end that carries no literal of its own.
inline constexpr const char* kPanicText = "Panic in async function";

// How a guarded body ended: its value, or the fixed text of its abnormal end.
template <class T>
using GuardedOutcome = std::variant<T, const char*>;

// Runs `body` to its end. An InternalFault gives its literal, any other
// exception kPanicText.
template <class F>
auto run_guarded(F&& body) noexcept -> GuardedOutcome<std::invoke_result_t<F&&>> {
  using Value = std::invoke_result_t<F&&>;
  try {
    return GuardedOutcome<Value>(std::in_place_index<0>, std::forward<F>(body)());
  } catch (const InternalFault& fault) {
    return GuardedOutcome<Value>(std::in_place_index<1>, fault.what());
  } catch (...) {
    return GuardedOutcome<Value>(std::in_place_index<1>, kPanicText);
  }
}

}  // namespace tagsmith::runtime
