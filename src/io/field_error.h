#pragma once

#include <cstddef>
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
  /// A stated layer count the program cannot hold (below 0, or layers beyond 200).
  LayerCount,
};

/// The operator's description of a kind, e.g. "Несоответствие типа".
std::string_view fieldErrorText(FieldErrorKind kind);

/// A failure of `kind` whose message is its description, followed by ": " and
/// `detail` when detail is not empty (a path and the platform's reason).
Failure fieldFailure(FieldErrorKind kind, std::string_view detail = {});

/// `f` with the place of the failing value appended to its message, e.g.
/// "Несоответствие типа (строка 4, слой 1: плотность)". Line 0 names no line
/// (a value computed from the file), layer 0 no layer (a header field), an
/// empty field name no field.
Failure atPlace(Failure f, std::size_t line, int layer, std::string_view field);

/// True when `f` is a failure of `kind`.
bool isFieldError(const Failure& f, FieldErrorKind kind);

}  // namespace vzr
