#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace vzr {

/// An expected failure: the text the operator is shown, plus a kind for callers
/// that react differently to different failures. Kinds are defined by the
/// module that raises them.
struct Failure {
  int kind = 0;
  std::string message;
};

/// A value or the failure that prevented it. Expected failures travel as
/// values; exceptions never leave the core.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(Failure f) : v_(std::move(f)) {}    // NOLINT(google-explicit-constructor)

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  const T& value() const& { return std::get<0>(v_); }
  T& value() & { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  const T& operator*() const& { return value(); }
  const T* operator->() const { return &value(); }
  const Failure& failure() const { return std::get<1>(v_); }

 private:
  std::variant<T, Failure> v_;
};

/// Success without a value, or a failure.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Failure f) : f_(std::move(f)) {}  // NOLINT(google-explicit-constructor)
  static Status success() { return {}; }

  bool ok() const { return !f_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Failure& failure() const { return *f_; }

 private:
  std::optional<Failure> f_;
};

}  // namespace vzr
