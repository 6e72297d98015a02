// The texts of the tooltips that tell a newcomer what the strip and the colour selectors do;
// the tools carry their own (canvas_tools.h).
#pragma once

#include <array>
#include <string>

namespace karvo {

// The number row, left to right: the keys of Steps 0 to 11.
inline constexpr std::array<char, 12> kStepKeys = {'1', '2', '3', '4', '5', '6',
                                                   '7', '8', '9', '0', '-', '='};

// "step 7: colour B to C, level 3 (dark shade)", "step 4: colour B, solid".
std::string StepTip(int step);
// "colour A of the ramp: light grey"; selector 0..3, Palette item 0..15.
std::string ColourSelectorTip(int selector, int item);

}  // namespace karvo
