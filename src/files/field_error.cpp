/*
 * Builds a Failure from an error kind, storing the kind as its number beside the operator's
 * message, and recognises the kind again by that number.
 */
#include "files/field_error.h"

#include <utility>

namespace vzr {

std::string_view fieldErrorText(FieldErrorKind kind) {
  switch (kind) {
    case FieldErrorKind::CannotOpen:
      return "Не удается открыть файл";
    case FieldErrorKind::EndOfFile:
      return "Ошибка чтения: неожиданный конец файла";
    case FieldErrorKind::TypeMismatch:
      return "Несоответствие типа";
    case FieldErrorKind::Overflow:
      return "Переполнение";
    case FieldErrorKind::WriteFailure:
      return "Ошибка записи файла";
  }
  // Reached only by a value outside the enumerators; without a default case, compilers can warn
  // when a new kind is not handled above.
  return "Ошибка файла";
}

Failure fieldFailure(FieldErrorKind kind, std::string_view detail) {
  std::string message(fieldErrorText(kind));
  if (!detail.empty()) {
    message += ": ";
    message += detail;
  }
  return {static_cast<int>(kind), std::move(message)};
}

bool isFieldError(const Failure& f, FieldErrorKind kind) {
  return f.kind == static_cast<int>(kind);
}

}  // namespace vzr
