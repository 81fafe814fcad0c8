#include "editor/threshold_typing.h"

#include <algorithm>

namespace vzr {

TypedText thresholdEdit(std::string_view before, std::string_view typed, std::size_t caret) {
  caret = std::min(caret, typed.size());
  if (before != "0" || typed.size() <= before.size()) return {std::string(typed), caret};
  // One stretch was inserted, ending at the caret; the rest must be the 0.
  const std::size_t inserted = typed.size() - before.size();
  if (caret < inserted) return {std::string(typed), caret};
  std::string rest(typed.substr(0, caret - inserted));
  rest.append(typed.substr(caret));
  // "05" with the caret at 2 leaves "0" and yields "5". "12" with the caret at 2 leaves "1", so
  // the 0 was replaced and the text stands.
  if (rest != before) return {std::string(typed), caret};
  return {std::string(typed.substr(caret - inserted, inserted)), inserted};
}

}  // namespace vzr
