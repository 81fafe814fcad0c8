#pragma once

#include <string>

#include "state/program_state.h"

namespace vzr::test {

/// A layer whose values tell it apart from every other: material "m<k>",
/// thickness k, threshold 100k, density k + 0.5, Z factor 2k, geometric
/// factor 90 + k, started when k is odd.
LayerRecord distinctLayer(int k);

/// Fills every slot 1..200 with distinctLayer and makes the first n of them
/// the program (NLAYER = LAYER_COUNT = n).
void fillDistinct(ProgramState& s, int n);

/// Every field of two layers, compared one by one so that a failure names it.
void expectSameLayer(const LayerRecord& got, const LayerRecord& want);

}  // namespace vzr::test
