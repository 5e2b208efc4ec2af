// A value or an error, for C++20 code that cannot use std::expected yet.
//
// Deliberately small: construction from a value or from unexpected(error),
// has_value()/operator bool, value(), error(), and the dereference operators.
// Accessing the wrong alternative is a programming error and aborts.
#pragma once

#include <cstdlib>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace tagsmith {

// Marks a value as an error, so that Expected can tell the two apart even when T and E are the
// same type.
template <class E>
struct Unexpected {
  E error;
};

// Decays the argument type, so an lvalue is copied and an rvalue moved into the wrapper.
template <class E>
Unexpected<std::decay_t<E>> unexpected(E&& error) {
  return Unexpected<std::decay_t<E>>{std::forward<E>(error)};
}

// The alternatives are addressed by index, 0 for the value and 1 for the error. Both constructors
// are implicit, so a function can return either directly.
template <class T, class E>
class [[nodiscard]] Expected {
 public:
  using value_type = T;
  using error_type = E;

  // Without the exclusions, a T that is constructible from anything would capture copies of an
  // Expected, or an error, as its value.
  template <class U = T, std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                              !std::is_same_v<std::decay_t<U>, Expected> &&
                                              !std::is_same_v<std::decay_t<U>, Unexpected<E>>,
                                          int> = 0>
  Expected(U&& value) : storage_(std::in_place_index<0>, std::forward<U>(value)) {}

  template <class G>
  Expected(Unexpected<G> error) : storage_(std::in_place_index<1>, std::move(error.error)) {}

  bool has_value() const noexcept { return storage_.index() == 0; }
  explicit operator bool() const noexcept { return has_value(); }

  T& value() & { return checked_value(); }
  const T& value() const& { return const_cast<Expected*>(this)->checked_value(); }
  // Moving the value out does not change the index: has_value() stays true and a moved-from T
  // remains.
  T&& value() && { return std::move(checked_value()); }

  E& error() & { return checked_error(); }
  // The cast only reuses the check, which modifies nothing; the result is const again.
  const E& error() const& { return const_cast<Expected*>(this)->checked_error(); }
  E&& error() && { return std::move(checked_error()); }

  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  T& checked_value() {
    if (!has_value()) std::abort();
    return *std::get_if<0>(&storage_);
  }
  E& checked_error() {
    if (has_value()) std::abort();
    return *std::get_if<1>(&storage_);
  }

  std::variant<T, E> storage_;
};

// Success has nothing to store, so an empty optional means success and `return {};` reports it.
template <class E>
class [[nodiscard]] Expected<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  Expected() = default;
  template <class G>
  Expected(Unexpected<G> error) : error_(std::move(error.error)) {}

  bool has_value() const noexcept { return !error_.has_value(); }
  explicit operator bool() const noexcept { return has_value(); }

  // Returns nothing, but still aborts when an error is held.
  void value() const {
    if (!has_value()) std::abort();
  }
  E& error() & { return checked_error(); }
  const E& error() const& { return const_cast<Expected*>(this)->checked_error(); }
  E&& error() && { return std::move(checked_error()); }

 private:
  E& checked_error() {
    if (!error_) std::abort();
    return *error_;
  }

  std::optional<E> error_;
};

}  // namespace tagsmith
