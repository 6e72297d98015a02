// Laying new Steps on many Cells at once (a fill, a gradient) as one undo step.
#pragma once

#include <span>

#include "engine/cell_writer.h"
#include "engine/shading_state.h"
#include "model/cell_span.h"

namespace karvo {

// A Cell and the Step it is to take.
struct CellStep {
    CellPos cell;
    int step = 0;
    bool operator==(const CellStep&) const = default;
};

// Each Cell takes its Step with the table's Ramp through one CellWriter, its Preview pixels
// from its own colours. The Cells go into the open history step, or into a step of their own
// when none is open. Each Cell is to be listed once and lie in the visible picture. The
// writer draws the tiles now or marks their rows by size unless told which.
Written LaySteps(ShadingState& state, std::span<const CellStep> steps,
                 Drawing drawing = Drawing::BySize);

}  // namespace karvo
