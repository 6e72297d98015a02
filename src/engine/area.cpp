// Many Cells written as one undo step, drawn now or when shown.
#include "engine/area.h"

#include <algorithm>

#include "engine/render.h"

namespace karvo {
namespace {

// The tiles are drawn now when there is a Ramp for the Preview, else only the Cells written.
AreaOutcome Lay(ShadingState& state, const Ramp* selectorRamp, std::span<const CellStep> steps) {
    AreaOutcome outcome;
    if (steps.empty()) return outcome;
    // Inside a stroke's step the Cells join it; alone they are a step of their own.
    const bool ownStep = !state.history.stepOpen();
    if (ownStep) state.history.beginStep();
    outcome.stored.reserve(steps.size());
    CellSpan& b = outcome.bounds;
    b = {steps.front().cell.x, steps.front().cell.y, steps.front().cell.x, steps.front().cell.y};
    for (const auto& [cell, step] : steps) {
        if (selectorRamp) {
            StoreCell(state.picture, state.canvas, state.preview, state.tileTable, *selectorRamp,
                      cell.x, cell.y, step, &state.history);
        } else {
            WriteCell(state.picture, state.tileTable, cell.x, cell.y, step, &state.history);
        }
        outcome.stored.push_back(static_cast<std::uint32_t>(cell.y * kPictureColumns + cell.x));
        b = {std::min(b.left, cell.x), std::min(b.top, cell.y), std::max(b.right, cell.x),
             std::max(b.bottom, cell.y)};
    }
    if (!selectorRamp) RedrawCellsLater(state.picture, state.canvas, state.preview, outcome.stored);
    if (ownStep) state.history.endStep(state.picture);
    return outcome;
}

}  // namespace

AreaOutcome LaySteps(ShadingState& state, const Ramp& selectorRamp,
                     std::span<const CellStep> steps) {
    return Lay(state, &selectorRamp, steps);
}

AreaOutcome LayStepsLater(ShadingState& state, std::span<const CellStep> steps) {
    return Lay(state, nullptr, steps);
}

}  // namespace karvo
