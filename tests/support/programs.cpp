/*
 * Computes test layers from their slot number, so that a comparison reveals values that landed in
 * the wrong slot.
 */
#include "support/programs.h"

#include <gtest/gtest.h>

namespace vzr::test {

LayerRecord distinctLayer(int k) {
  LayerRecord l;
  l.MATERIAL = "m" + std::to_string(k);
  l.THICK = static_cast<std::int16_t>(k);
  l.THRESHOLD = static_cast<std::int16_t>(100 * k);
  // Halves are exact in binary, so exact comparison works: layer 3 gives 3.5.
  l.DENSITY = static_cast<float>(k) + 0.5F;
  l.ZFACTOR = 2.0F * static_cast<float>(k);
  l.KGF = 90.0F + static_cast<float>(k);
  l.STARTED = toFlag(k % 2 == 1);
  return l;
}

void fillDistinct(ProgramState& s, int n) {
  s.program.NLAYER = s.program.LAYER_COUNT = static_cast<std::int16_t>(n);
  // Slots beyond n are filled too, so code reaching past the count meets known values.
  for (int k = 1; k <= kMaxLayers; ++k) s.program.layer(k) = distinctLayer(k);
}

void expectSameLayer(const LayerRecord& got, const LayerRecord& want) {
  EXPECT_EQ(got.MATERIAL, want.MATERIAL);
  EXPECT_EQ(got.THICK, want.THICK);
  EXPECT_EQ(got.THRESHOLD, want.THRESHOLD);
  EXPECT_EQ(got.DENSITY, want.DENSITY);
  EXPECT_EQ(got.ZFACTOR, want.ZFACTOR);
  EXPECT_EQ(got.KGF, want.KGF);
  EXPECT_EQ(got.STARTED, want.STARTED);
}

}  // namespace vzr::test
