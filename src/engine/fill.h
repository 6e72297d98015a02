// The fill: the region of Cells that look the same as the one under the pointer, and the tool
// applied once to each of its Cells as one undo step.
#pragma once

#include <optional>
#include <vector>

#include "engine/area.h"
#include "engine/shading_state.h"
#include "engine/tools.h"
#include "model/cell.h"
#include "model/cell_span.h"
#include "model/palette.h"

namespace karvo {

// Two Cells look the same when they have the same Step and show the same colours for it: the
// pair of its Segment, and of that pair only the first colour at Level 0. Colours of the Ramp
// that the Step does not show do not count, so Cells painted under two Ramps can look alike.
bool LooksTheSame(const Cell& a, const Cell& b);

// A set of visible Cells, each once, row by row and left to right within a row, and the
// smallest rectangle holding them (left > right while there are none).
struct Region {
    std::vector<CellPos> cells;
    CellSpan bounds = kNoCells;
    bool empty() const { return cells.empty(); }
};

// The Cells 4-connected to seed that look the same as it, within the selection when there is
// one (clipped to the visible picture; a seed outside it gives no Cell); under symmetry, their
// mirror images across the axes as well, wherever those lie in the picture. This is also what
// the window outlines under the pointer in fill mode.
Region FillRegion(const Picture& picture, CellPos seed, const std::optional<CellSpan>& selection,
                  const Symmetry& symmetry);

// The Steps a fill gives: the tool once on every Cell of the region, as the tool would change
// each Cell alone. Nothing for the right button with "paint".
std::vector<CellStep> FillSteps(const Picture& picture, const Region& region, MouseButton button,
                                int toolItem, int selectedStep);

// A fill press on the Cell seed, mirrored with the state's brush's symmetry, as one undo step: the
// region's Steps laid by LaySteps, drawn now or later by size unless told which.
Written Fill(ShadingState& state, MouseButton button, int toolItem, CellPos seed,
             const std::optional<CellSpan>& selection, Drawing drawing = Drawing::BySize);

}  // namespace karvo
