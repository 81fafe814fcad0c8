/*
 * Times the decoding of one fixed four-byte frame.
 */
#include <benchmark/benchmark.h>

#include <array>

#include "link/frame.h"

namespace {

void BM_DecodeFrame(benchmark::State& st) {
  const std::array<std::uint8_t, 4> bytes{0x04, 0x12, 0x34, 0x56};
  for (auto _ : st) {
    auto f = vzr::decodeFrame(bytes);
    // Counts as a use of the result; otherwise the compiler could drop the decoding.
    benchmark::DoNotOptimize(f);
  }
}
BENCHMARK(BM_DecodeFrame);

}  // namespace
