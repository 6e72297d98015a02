/*
 * Builds tooltip texts for a Step and for a colour selector from fixed tables: the 16 colour
 * names, indexed by Palette item, and the four shade levels.
 */
#include "app/tooltips.h"

#include <array>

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

// Selector or segment 0 is A, 1 is B, and so on.
char RampLetter(int i) {
    return static_cast<char>('A' + i);
}

}  // namespace

std::string StepTip(int step) {
    step = ClampStep(step);
    const int segment = SegmentOf(step), level = LevelOf(step);
    const std::string head = "step " + std::to_string(step) + ": colour ";
    const std::string key = std::string(", key ") + kStepKeys[static_cast<std::size_t>(step)];
    // Level 0 is the segment's own colour, solid; any other level mixes it with the next colour,
    // so the next letter follows.
    if (level == 0) return head + RampLetter(segment) + ", solid" + key;
    return head + RampLetter(segment) + " to " + RampLetter(segment + 1) + ", level " +
           std::to_string(level) + " (" + kLevelNames[static_cast<std::size_t>(level)] + ")" + key;
}

std::string ColourSelectorTip(int selector, int item) {
    // item & 15 keeps the index within the 16 names.
    return std::string("colour ") + RampLetter(selector) +
           " of the ramp: " + kColourNames[static_cast<std::size_t>(item & 15)];
}

}  // namespace karvo
