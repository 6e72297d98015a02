// The texts of the tooltips that tell a newcomer what the strip, the colour selectors and the
// tool selector do.
#pragma once

#include <string>

namespace karvo {

// "step 7: colour B to C, level 3 (dark shade)", "step 4: colour B, solid".
std::string StepTip(int step);
// "colour A of the ramp: light grey"; selector 0..3, Palette item 0..15.
std::string ColourSelectorTip(int selector, int item);
// What the tool item does with the left and the right button.
std::string ToolTip(int toolItem);

}  // namespace karvo
