// The one line at the right end of the menu bar: the brush and the state of the view.
#pragma once

#include <optional>
#include <string>

#include "engine/tools.h"
#include "engine/zoom.h"

namespace karvo {

struct ReadoutState {
    int brushSize = Brush::kSmallest;
    bool fill = false;  // the brush fills the region under the pointer
    bool mirror = false;
    bool smoothing = true;  // of the gradient
    Zoom zoom;
    std::optional<CellSpan> selection;
    std::optional<int> referenceOpacity;  // in percent, while the reference image shows
};

// "brush 5 · mirror · 2x": the parts that apply, in this order, each short and lower case.
std::string ReadoutText(const ReadoutState& state);

}  // namespace karvo
