#pragma once

#include <string>

#include "state/program_state.h"
#include "window/controls.h"

namespace vzr::test {

/// How the layer table differs from what SHOWTAB draws for the program: the
/// scroll range, and on the page on display the labels and cells of the rows
/// of layers 1..LAYER_COUNT with their values, nothing in the rows beyond
/// them, the label "0" alone in an empty table. Empty when it does not.
std::string tableMismatch(const ProgramState& s, const MainControls& c);

}  // namespace vzr::test
