/*
 * Decides what an edit of a threshold cell means and where the caret belongs once the cell is
 * rewritten. Both functions work on texts alone and hold the caret within the typed text before
 * using it.
 */
#include "editor/threshold_typing.h"

#include <algorithm>

#include "base/leading_number.h"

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

std::size_t caretAfterRewrite(std::string_view before, std::string_view typed, std::size_t caret,
                              std::string_view shown) {
  caret = std::min(caret, typed.size());
  if (shown == typed) return caret;
  if (shown == before) {
    // The caret stood after what was inserted (or where it was deleted): the
    // edit began that many characters earlier (or later).
    const auto back = static_cast<long long>(caret) + static_cast<long long>(before.size()) -
                      static_cast<long long>(typed.size());
    return static_cast<std::size_t>(
        std::clamp<long long>(back, 0, static_cast<long long>(shown.size())));
  }
  if (shown.empty() || shown == "0") return shown.size();

  const bool negative = shown.front() == '-';
  std::size_t kept = 0;
  bool atStart = true;
  bool significant = false;
  // Counts the characters before the caret that survive: "0012" with the caret at 3, shown as
  // "12", gives 1.
  for (std::size_t i = 0; i < caret; ++i) {
    const char ch = typed[i];
    if (skippedInNumber(ch)) continue;
    if (atStart && (ch == '-' || ch == '+')) {
      atStart = false;
      if (ch == '-' && negative) ++kept;
      continue;
    }
    atStart = false;
    if (!numberDigit(ch)) return shown.size();
    if (ch != '0') significant = true;
    if (significant) ++kept;
  }
  // An exponent can shorten the number: "12e-1" with the caret at 2 keeps 2 digits, but "1" is
  // shown.
  return std::min(kept, shown.size());
}

}  // namespace vzr
