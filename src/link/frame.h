#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace vzr {

/// Bytes of a measurement frame that carry meaning.
inline constexpr std::size_t kFrameBytes = 4;
/// Status bit set while the crystal oscillates.
inline constexpr std::uint8_t kGenerationBit = 0x04;
/// Highest count a frame can carry (24 bits).
inline constexpr std::uint32_t kMaxCount = 0xFFFFFF;

/// A decoded measurement frame.
struct Frame {
  std::uint8_t status = 0;
  std::uint32_t count = 0;  ///< 0..16777215
  bool generation() const { return (status & kGenerationBit) != 0; }
};

/// The first four bytes as a frame (status, 24-bit big-endian count); bytes
/// after the fourth are ignored. Empty when fewer than four bytes are given.
std::optional<Frame> decodeFrame(std::span<const std::uint8_t> bytes);

/// The four bytes the monitor sends for `frame`, as decodeFrame reads them:
/// the status, then the count's low 24 bits, most significant byte first.
std::array<std::uint8_t, kFrameBytes> encodeFrame(const Frame& frame);

/// Crystal frequency in Hz for a count: 49996000 / (2^24 + count) * 3147109.
double frequencyFromCount(std::uint32_t count);

/// The count a monitor reports for a crystal frequency: frequencyFromCount
/// turned round, rounded to the nearest count and held to 0..kMaxCount (a
/// frequency that is not above 0 gives kMaxCount).
std::uint32_t countForFrequency(double hz);

/// Inputs of the thickness computation for the current layer.
struct ThicknessInputs {
  double freqRef = 0.0;  ///< Hz at the start of the layer
  double freq = 0.0;     ///< Hz now
  float density = 0.0F;  ///< g/cm³
  float kgf = 0.0F;      ///< geometric factor, percent
  float kcal = 0.0F;     ///< calibration coefficient
};

/// Deposited thickness in Å:
///   (freqRef - freq) * ((kgf/100 * kcal) / density + max(0, (6e6 - freq)/6e6)^1.5)
/// with the density quotient formed in single precision. A zero density (no
/// material known) gives 0, and so does any input that would not give a number.
double thicknessFrom(const ThicknessInputs& in);

/// The frequency at which a layer counted from `in.freqRef` reaches
/// `thicknessA` by thicknessFrom (with `in`'s density, geometric factor and
/// K; `in.freq` is not read), to well within a hundredth of a Hz: `in.freqRef`
/// itself for a thickness not above 0, and 0 when the layer would not reach
/// it while the frequency stays above 0 Hz. None when the thickness does not
/// grow as the frequency falls: a density not above 0, a geometric factor or
/// a K below 0, or a reference not above 0 Hz.
std::optional<double> frequencyAtThickness(const ThicknessInputs& in, double thicknessA);

/// The shortest time the rate divides by, in ms: half a poll interval. Frames
/// come one per poll, so only frames handled together (the UI thread held up)
/// come closer, and their growth is not a rate of thousands of Å/s.
inline constexpr std::int64_t kShortestRateSpanMs = 50;

/// The rate in Å/s from a five-slot thickness history (slot 5 newest): the
/// growth from slot 1 to slot 5 divided by the time between their frames
/// (`spanMs`, at least kShortestRateSpanMs). Negative rates become 0, a rate
/// above 1000 becomes 2.0.
double rateFromHistory(double oldest, double newest, std::int64_t spanMs);

}  // namespace vzr
