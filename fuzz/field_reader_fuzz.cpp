// Reads arbitrary bytes as a data file, field after field, with the field
// kinds chosen by the first byte, until the reader reports an error or the
// end. Also checks the reader's own promises: every read that is not an end of
// file moves forward, and atEnd() agrees with EndOfFile.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "io/cp1251.h"
#include "io/field_error.h"
#include "io/field_reader.h"

namespace {

bool readOne(vzr::FieldReader& r, unsigned kind, vzr::Failure& failure) {
  auto keep = [&](const auto& res) {
    if (res.ok()) return true;
    failure = res.failure();
    return false;
  };
  switch (kind % 6) {
    case 0:
      return keep(r.readInt16());
    case 1:
      return keep(r.readInt32());
    case 2:
      return keep(r.readSingle());
    case 3:
      return keep(r.readDouble());
    case 4: {
      const auto t = r.readText();
      // What the reader decodes must encode back without loss.
      if (t.ok() && vzr::utf8ToCp1251(*t).replaced != 0) std::abort();
      return keep(t);
    }
    default:
      return keep(r.skip());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned selector = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  vzr::FieldReader r(bytes);
  for (unsigned i = 0;; ++i) {
    const bool endBefore = r.atEnd();
    const std::size_t before = r.position();
    vzr::Failure failure;
    const bool ok = readOne(r, selector + i * (1 + (selector >> 4)), failure);
    const bool eof = !ok && vzr::isFieldError(failure, vzr::FieldErrorKind::EndOfFile);
    if (eof != endBefore) std::abort();
    if (!eof && r.position() <= before) std::abort();
    if (r.position() > bytes.size()) std::abort();
    // A caller stops at the first error; going on shows the reader stays sane.
    if (eof) break;
  }
  return 0;
}
