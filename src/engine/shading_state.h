// The program-wide state: one instance, created at start-up and owned by the window.
#pragma once

#include <array>

#include "engine/history.h"
#include "engine/image.h"
#include "engine/render.h"
#include "engine/step_tiles.h"
#include "engine/symmetry.h"
#include "model/cell.h"
#include "model/palette.h"

namespace karvo {

// What one event of a tool covers: a square of size Cells a side (1, 3, 5, 7 or 9), or the
// round brush of that width, and its mirror images across the symmetry's axes while it is on.
struct Brush {
    static constexpr int kSmallest = 1;
    static constexpr int kLargest = 9;
    int size = kSmallest;
    Symmetry symmetry;
    bool round = false;
};

struct ShadingState {
    Picture picture;
    std::array<Image, kLevelCount> masks = ShadeMaskImages();
    Image marker = StepMarkerImage();
    Ramp ramp;  // as last read from the colour selectors
    TileTable tileTable;
    Image stepStrip{kStripWidth, kStripHeight};
    int selectedStep = 0;
    int previewOffset = 0;
    Canvas canvas;
    Image preview{kPreviewWidth, kPreviewHeight};
    Image previewPane;
    History history;  // from the picture loaded at start-up on
    Brush brush;
};

}  // namespace karvo
