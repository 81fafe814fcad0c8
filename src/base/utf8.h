#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

namespace vzr {

/// Stands for a byte that does not begin a valid UTF-8 sequence.
inline constexpr char32_t kUnknownCodePoint = 0xFFFD;

/// The code point at the start of a non-empty `text` and its length in bytes.
/// A byte that does not begin a valid, shortest UTF-8 sequence (or a
/// surrogate) gives kUnknownCodePoint with length 1.
std::pair<char32_t, std::size_t> firstCodePoint(std::string_view text);

/// True when the whole text is valid UTF-8.
bool isValidUtf8(std::string_view text);

}  // namespace vzr
