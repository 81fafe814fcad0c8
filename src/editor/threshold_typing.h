#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vzr {

/// A threshold cell's text as the operator's edit left it, with the caret as
/// a byte offset into it.
struct TypedText {
  std::string text;
  std::size_t caret = 0;
  friend bool operator==(const TypedText&, const TypedText&) = default;
};

/// What an edit of a threshold cell means. A cell showing the lone "0" of an
/// unset threshold holds no digit worth keeping: text typed or pasted into it
/// takes its place wherever the caret stood, so that typing 1200 gives 1200
/// and not 12000. Any other edit is taken as it is.
TypedText thresholdEdit(std::string_view before, std::string_view typed, std::size_t caret);

}  // namespace vzr
