// Many Cells written as one undo step.
#include "engine/area.h"

namespace karvo {

Written LaySteps(ShadingState& state, std::span<const CellStep> steps, Drawing drawing) {
    CellWriter writer(state, {.drawing = drawing});
    writer.reserve(steps.size());
    for (const auto& [cell, step] : steps) writer.putStep(cell, step);
    return writer.finish();
}

}  // namespace karvo
