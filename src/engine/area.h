// Laying new Steps on many Cells at once (a fill, a gradient) as one undo step.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/shading_state.h"
#include "engine/tools.h"
#include "model/palette.h"

namespace karvo {

// A Cell and the Step it is to take.
struct CellStep {
    CellPos cell;
    int step = 0;
    bool operator==(const CellStep&) const = default;
};

// What an operation over an area wrote: the Picture index (row * 81 + column) of each Cell
// written, and the rectangle holding them (left > right while nothing was written), for the
// window to repaint.
struct AreaOutcome {
    std::vector<std::uint32_t> stored;
    CellSpan bounds{0, 0, -1, -1};
};

// Each Cell takes its Step with the table's Ramp, as StoreCell stores it. The Cells go into
// the open history step, or into a step of their own when none is open. Each Cell is to be
// listed once and lie in the visible picture.
//
// LaySteps draws every tile now through StoreCell, which suits small areas. LayStepsLater
// writes the same Cells, draws their Preview pixels from the Cells' own colours and only marks
// their Canvas rows to be drawn when shown, as an undo does: the whole picture in a few
// milliseconds, where drawing its 80,000 tiles at once would take many more.
AreaOutcome LaySteps(ShadingState& state, const Ramp& selectorRamp,
                     std::span<const CellStep> steps);
AreaOutcome LayStepsLater(ShadingState& state, std::span<const CellStep> steps);

}  // namespace karvo
