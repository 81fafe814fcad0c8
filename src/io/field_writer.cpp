/*
 * Appends each value to one growing byte string as a line of text; numbers go in bare, texts are
 * encoded and quoted first.
 */
#include "io/field_writer.h"

#include <algorithm>

#include "base/number_text.h"
#include "io/cp1251.h"

namespace vzr {

void FieldWriter::line(std::string_view field) {
  bytes_ += field;
  bytes_ += "\r\n";
}

void FieldWriter::integer(std::int64_t v) {
  line(integerText(v));
}

void FieldWriter::single(float v) {
  line(singleText(v));
}

void FieldWriter::real(double v) {
  line(doubleText(v));
}

void FieldWriter::text(std::string_view utf8) {
  auto encoded = utf8ToCp1251(utf8);
  replaced_ += encoded.replaced;
  // These apostrophes are not added to replaced_, which counts only '?'.
  std::replace(encoded.bytes.begin(), encoded.bytes.end(), '"', '\'');
  bytes_ += '"';
  bytes_ += encoded.bytes;
  bytes_ += '"';
  bytes_ += "\r\n";
}

}  // namespace vzr
