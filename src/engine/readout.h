// The one line at the right end of the menu bar: the brush and the state of the view.
#pragma once

#include <optional>
#include <string>

#include "engine/symmetry.h"
#include "engine/tools.h"
#include "engine/zoom.h"

namespace karvo {

struct ReadoutState {
    int brushSize = Brush::kSmallest;
    bool fill = false;  // the brush fills the region under the pointer
    SymmetryMode symmetry = SymmetryMode::Off;
    bool smoothing = true;  // of the gradient
    Zoom zoom;
    std::optional<CellSpan> selection;
    std::optional<int> referenceOpacity;  // in percent, while the reference image shows
    bool floating = false;                // the block of `selection` floats over the picture
    // The Cell under the pointer while it is over the Canvas, and the Step it shows.
    std::optional<CellPos> pointer;
    int pointerStep = 0;
    bool round = false;  // the round brush, of brushSize
};

// "brush 5 · left-right · 2x · x 30 · y 2 · step 7": the parts that apply, in this order, each
// short and lower case.
std::string ReadoutText(const ReadoutState& state);

}  // namespace karvo
