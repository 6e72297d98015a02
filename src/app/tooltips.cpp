#include "app/tooltips.h"

#include <array>

#include "engine/tools.h"
#include "model/step.h"

namespace karvo {
namespace {

constexpr std::array<const char*, 16> kColourNames = {
    "black",     "blue",          "green",     "cyan",       "red",         "magenta",
    "brown",     "light grey",    "dark grey", "light blue", "light green", "light cyan",
    "light red", "light magenta", "yellow",    "white",
};
constexpr std::array<const char*, 4> kLevelNames = {"solid", "light shade", "medium shade",
                                                    "dark shade"};

// The number row, left to right: the keys of Steps 0 to 11.
constexpr std::array<char, 12> kStepKeys = {'1', '2', '3', '4', '5', '6',
                                            '7', '8', '9', '0', '-', '='};

char RampLetter(int i) {
    return static_cast<char>('A' + i);
}

}  // namespace

std::string StepTip(int step) {
    step = ClampStep(step);
    const int segment = SegmentOf(step), level = LevelOf(step);
    const std::string head = "step " + std::to_string(step) + ": colour ";
    const std::string key = std::string(", key ") + kStepKeys[static_cast<std::size_t>(step)];
    if (level == 0) return head + RampLetter(segment) + ", solid" + key;
    return head + RampLetter(segment) + " to " + RampLetter(segment + 1) + ", level " +
           std::to_string(level) + " (" + kLevelNames[static_cast<std::size_t>(level)] + ")" + key;
}

std::string ColourSelectorTip(int selector, int item) {
    return std::string("colour ") + RampLetter(selector) +
           " of the ramp: " + kColourNames[static_cast<std::size_t>(item & 15)];
}

std::string ToolTip(int toolItem) {
    switch (toolItem) {
        case kLighten:
            return "lighten: the left button moves a cell one step towards colour D, the right "
                   "button one step towards colour A. Key L";
        case kDarken:
            return "darken: the left button moves a cell one step towards colour A, the right "
                   "button one step towards colour D. Key D";
        case kPaint:
            return "paint: the left button gives a cell the step chosen on the strip (or with "
                   "the keys 1 to 9, 0, - and =); the right button does nothing. Key P";
        case 3:
            return "select: drag a rectangle of cells; drag inside it to move them (with Ctrl, "
                   "a copy). Ctrl+C, Ctrl+X, Ctrl+V, Delete, H and V flip. Key S";
        default:
            return "gradient: drag from where the strip's step goes to where the ramp ends (the "
                   "right button: towards step 0), over the selection or the region under the "
                   "press; Shift makes it round. Key G";
    }
}

}  // namespace karvo
