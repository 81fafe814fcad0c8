#pragma once

#include <string_view>

namespace vzr {

/// `text` without the characters of `leading` at its start and those of
/// `trailing` at its end (any mix of them, however many).
constexpr std::string_view trimmed(std::string_view text, std::string_view leading,
                                   std::string_view trailing) {
  while (!text.empty() && leading.find(text.front()) != std::string_view::npos)
    text.remove_prefix(1);
  while (!text.empty() && trailing.find(text.back()) != std::string_view::npos)
    text.remove_suffix(1);
  return text;
}

/// `text` without the characters of `blanks` at either end.
constexpr std::string_view trimmed(std::string_view text, std::string_view blanks) {
  return trimmed(text, blanks, blanks);
}

}  // namespace vzr
