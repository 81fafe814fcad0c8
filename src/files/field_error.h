#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace vzr {

/// Why reading or writing a data file failed; the value of Failure::kind.
enum class FieldErrorKind {
  CannotOpen = 1,
  EndOfFile,
  TypeMismatch,
  Overflow,
  WriteFailure,
};

/// The operator's description of a kind, e.g. "Несоответствие типа".
std::string_view fieldErrorText(FieldErrorKind kind);

/// A failure of `kind` whose message is its description, followed by ": " and
/// `detail` when detail is not empty (a path and the platform's reason).
Failure fieldFailure(FieldErrorKind kind, std::string_view detail = {});

/// True when `f` is a failure of `kind`.
bool isFieldError(const Failure& f, FieldErrorKind kind);

}  // namespace vzr
