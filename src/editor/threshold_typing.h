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

/// Where the caret goes when a threshold cell that showed `before` and was
/// edited to `typed` (caret at `caret`) is rewritten to `shown`, so that the
/// operator can type on: unchanged when the text stands; back where the edit
/// was made when the edit was undone (a character that cannot stand in the
/// number, a number beyond the 16-bit range); at the end of a lone "0";
/// otherwise after as many of the number's kept characters (the minus sign
/// and the integer digits from the first significant one) as stood before
/// it, or at the end when it stood beyond the integer part. Byte offsets,
/// always within `shown`.
std::size_t caretAfterRewrite(std::string_view before, std::string_view typed, std::size_t caret,
                              std::string_view shown);

}  // namespace vzr
