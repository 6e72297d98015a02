// The gradient: a drag from Cell A to Cell B lays Steps along the Ramp over an area, linear or
// radial, dithered between neighbouring Steps so that few Steps over many rows show no bands.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "engine/area.h"
#include "engine/fill.h"
#include "engine/tools.h"
#include "model/cell.h"

namespace karvo {

enum class GradientShape {
    Linear,  // a Cell's place is its centre projected on the line from A to B
    Radial,  // a Cell's place is the distance of its centre from A
};

struct GradientDrag {
    CellPos from;  // A, where the drag began
    CellPos to;    // B, where the pointer is
    // Left: from selectedStep at A to Step 11 at B; right: from selectedStep to Step 0.
    MouseButton button = MouseButton::Left;
    int selectedStep = 0;  // clamped to 0..11
    GradientShape shape = GradientShape::Linear;
    // Each Cell chooses between the two nearest Steps by a 4 x 4 ordered dither of the Cell
    // grid; without smoothing it takes the nearest Step.
    bool smooth = true;
};

// The area a drag lays Steps on: the selection (clipped to the visible picture) when there is
// one, else the fill region of the Cell where the drag began, unmirrored.
Region GradientArea(const Picture& picture, CellPos from, const std::optional<CellSpan>& selection);

// The Step the drag gives a Cell. Places are measured in Canvas pixels between Cell centres
// (8 across, 16 down a Cell), so a radial gradient is round on screen, and clamped: before A
// the Step of A, beyond B the Step of B. A drag that ends where it began gives the Step of A.
int GradientStepAt(const GradientDrag& drag, CellPos cell);

// The Step of each Cell of the area, in the area's order: what the window shows during the
// drag, and what LaySteps (area.h) then lays as one undo step. Nothing for a drag that ends in
// the Cell where it began.
std::vector<CellStep> GradientSteps(std::span<const CellPos> area, const GradientDrag& drag);

}  // namespace karvo
