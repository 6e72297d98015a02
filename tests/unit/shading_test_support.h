// Helpers of the tests of strokes, fills and gradients: a started state, pointer pixels of a
// Cell, a restart on another picture, and undo as the window does it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/history.h"
#include "engine/render.h"
#include "engine/shading_state.h"
#include "engine/step_tiles.h"
#include "engine/tools.h"

namespace karvo::test {

// A state with the starting tiles built, like the program right after start-up.
inline std::unique_ptr<ShadingState> StartedState() {
    auto state = std::make_unique<ShadingState>();
    state->ramp = ReadRamp(kStartingSelection);
    BuildStepTiles(state->ramp, state->masks, state->stepStrip, state->tileTable);
    return state;
}

// The pointer pixel at the middle of a Cell's block.
inline int PixelX(int cellX) {
    return cellX * kTileWidth + kTileWidth / 2;
}
inline int PixelY(int cellY) {
    return cellY * kTileHeight + kTileHeight / 2;
}

// The state with another picture, drawn when shown, and a fresh history: one state serves
// a table of cases, since a fresh 40 MB Canvas a case costs its pages each time.
inline void Restart(ShadingState& state, const Picture& picture) {
    state.picture = picture;
    state.history = History();
    RedrawPictureLater(state.picture, state.canvas, state.preview);
}

// Undoes the last step, redrawing what it wrote as the window does; false when nothing was.
inline bool Undo(ShadingState& state) {
    const std::vector<std::uint32_t> written = state.history.undo(state.picture);
    RedrawCellsLater(state.picture, state.canvas, state.preview, written);
    return !written.empty();
}

}  // namespace karvo::test
