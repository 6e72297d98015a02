// Steps, Segments and Levels, and the one rule that gives a Cell its two colours.
#pragma once

#include "cell.h"
#include "colour.h"
#include "palette.h"

namespace karvo {

constexpr int kStepCount = 12;
constexpr int kMaxStep = kStepCount - 1;
constexpr int kLevelCount = 4;

// C++20 defines >> of a negative value as arithmetic and & as two's complement, which is
// what a Step read from a foreign file needs.
constexpr int SegmentOf(std::int32_t step) {
    return step >> 2;
}
constexpr int LevelOf(std::int32_t step) {
    return step & 3;
}

struct StepColours {
    Colour first;   // the background of the shade character
    Colour second;  // its foreground
    bool operator==(const StepColours&) const = default;
};

// Segments 0..2 take neighbouring pairs; every other Segment (12..15, and the Steps outside
// the range that only a foreign file holds) shows solid D, so no Step is without colours.
// Written without branches: painted pictures mix Segments at random.
constexpr StepColours ColoursOfStep(std::int32_t step, Colour a, Colour b, Colour c, Colour d) {
    const Colour pairs[5] = {a, b, c, d, d};
    const auto segment = static_cast<std::uint32_t>(SegmentOf(step));
    const std::uint32_t i = segment < 3 ? segment : 3;
    return {pairs[i], pairs[i + 1]};
}

constexpr StepColours ColoursOfStep(std::int32_t step, const Ramp& ramp) {
    return ColoursOfStep(step, ramp.colours[0], ramp.colours[1], ramp.colours[2], ramp.colours[3]);
}

inline StepColours ColoursOfCell(const Cell& cell) {
    return ColoursOfStep(cell.step, static_cast<Colour>(cell.colourA),
                         static_cast<Colour>(cell.colourB), static_cast<Colour>(cell.colourC),
                         static_cast<Colour>(cell.colourD));
}

constexpr int ClampStep(std::int32_t step) {
    return step < 0 ? 0 : (step > kMaxStep ? kMaxStep : step);
}

}  // namespace karvo
