#pragma once

#include <cstdint>

namespace vzr {

/// An RGB colour of 8-bit components.
struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend constexpr bool operator==(Rgb, Rgb) = default;
};

namespace colours {
/// The system menu colour the window and its labels were designed with.
inline constexpr Rgb kSystemMenu{240, 240, 240};
/// The system window colour of cells that show data (white on a default desktop).
inline constexpr Rgb kSystemWindow{255, 255, 255};
/// Background of the material library window.
inline constexpr Rgb kLibraryGrey{128, 128, 128};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kGreen{0, 255, 0};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kRowGrey{192, 192, 192};
inline constexpr Rgb kRowMenuOpen{200, 200, 200};
inline constexpr Rgb kStartedCell{200, 255, 200};
inline constexpr Rgb kRunActive{100, 255, 100};
inline constexpr Rgb kLiveThickness{192, 255, 192};
}  // namespace colours

}  // namespace vzr
