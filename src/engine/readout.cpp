// The readout's text.
#include "engine/readout.h"

#include <vector>

#include "engine/blocks.h"

namespace karvo {

// The text is built from parts that are added in a fixed order and joined with a spaced middle
// dot.
std::string ReadoutText(const ReadoutState& state) {
    std::vector<std::string> parts;
    // Fill takes precedence: while it is on, neither "round" nor "brush" nor the size appears,
    // whatever round and brushSize hold.
    parts.push_back(state.fill    ? std::string("fill")
                    : state.round ? "round " + std::to_string(state.brushSize)
                                  : "brush " + std::to_string(state.brushSize));
    if (state.symmetry != SymmetryMode::Off) parts.emplace_back(SymmetryName(state.symmetry));
    if (!state.smoothing) parts.emplace_back("no smoothing");
    // An empty zoom text adds no part, so no empty field sits between two separators.
    if (const std::string zoom = ZoomText(state.zoom); !zoom.empty()) parts.push_back(zoom);
    // A selection that IsEmpty reports as empty adds nothing, even while floating is set.
    if (state.selection && !IsEmpty(*state.selection)) {
        parts.push_back((state.floating ? "floating " : "selection ") +
                        std::to_string(WidthOf(*state.selection)) + " x " +
                        std::to_string(HeightOf(*state.selection)));
    }
    if (state.referenceOpacity) {
        parts.push_back("reference " + std::to_string(*state.referenceOpacity) + "%");
    }
    // x, y and step appear together; pointerStep is shown only while pointer holds a Cell.
    if (state.pointer) {
        parts.push_back("x " + std::to_string(state.pointer->x));
        parts.push_back("y " + std::to_string(state.pointer->y));
        parts.push_back("step " + std::to_string(state.pointerStep));
    }
    std::string text;
    for (const std::string& part : parts) {
        // The brush part is always present, so the text is never empty, and separators go only
        // between parts.
        if (!text.empty()) text += " \u00B7 ";
        text += part;
    }
    return text;
}

}  // namespace karvo
