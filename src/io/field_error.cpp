/*
 * Builds the failures of the data file layer: a kind becomes both the number in Failure::kind and
 * the start of the operator's message, and the place can be appended later. Kinds are compared by
 * the number alone, so changing a message does not affect the checks.
 */
#include "io/field_error.h"

#include <string>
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
    case FieldErrorKind::LayerCount:
      return "Недопустимое число слоёв";
  }
  // Reached only by a value that is none of the enumerators.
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

Failure atPlace(Failure f, std::size_t line, int layer, std::string_view field) {
  std::string place;
  if (line > 0) place += "строка " + std::to_string(line);
  if (layer > 0) place += (place.empty() ? "слой " : ", слой ") + std::to_string(layer);
  if (!field.empty()) {
    if (!place.empty()) place += ": ";
    place += field;
  }
  if (!place.empty()) f.message += " (" + place + ")";
  return f;
}

bool isFieldError(const Failure& f, FieldErrorKind kind) {
  return f.kind == static_cast<int>(kind);
}

}  // namespace vzr
