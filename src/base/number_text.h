#pragma once

#include <cstdint>
#include <string>

namespace vzr {

/// Plain decimal digits with a leading "-" when negative.
std::string integerText(std::int64_t v);

/// General format with at most seven significant digits: no trailing zeros,
/// no trailing point, "0" before the point below 1, "." whatever the locale,
/// and the exponent form "1.234568E+07" / "1E-07" where plain notation would
/// need more than seven digits. Shown in the window and written to files.
std::string singleText(float v);

/// General format with at most fifteen significant digits, otherwise as singleText.
std::string doubleText(double v);

/// A fixed pattern such as "000000000.00": at least minIntDigits integer digits
/// (leading zeros), exactly `decimals` decimals, rounded to nearest, "." always.
std::string patternText(double v, int minIntDigits, int decimals);

/// The value rounded toward minus infinity, as integerText (-0.5 -> "-1").
std::string floorText(double v);

/// A duration as "nn:ss": the minutes and seconds it reads as a time of day,
/// two digits each, hours dropped (75 -> "01:15", 3675 -> "01:15"). A
/// negative duration shows as "00:00".
std::string minutesSecondsText(std::int64_t seconds);

}  // namespace vzr
