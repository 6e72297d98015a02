#include "engine/tools.h"

#include <algorithm>
#include <cstdio>

#include "engine/render.h"
#include "model/step.h"

namespace karvo {
namespace {

std::int32_t StepUp(std::int32_t s) {
    return s >= kMaxStep ? kMaxStep : s + 1;
}
std::int32_t StepDown(std::int32_t s) {
    return s <= 0 ? 0 : s - 1;
}

}  // namespace

CellPos CellUnderPointer(int px, int py) {
    return {std::clamp(px / kTileWidth, 0, kVisibleColumns - 1),
            std::clamp(py / kTileHeight, 0, kVisibleRows - 1)};
}

std::string CoordinatesText(MouseButton button, CellPos cell) {
    char text[32];
    if (button == MouseButton::Left) {
        std::snprintf(text, sizeof text, "%04d\r%04d", cell.x, cell.y);
    } else {
        std::snprintf(text, sizeof text, "%d %d", cell.x, cell.y);
    }
    return text;
}

std::optional<int> NewStep(MouseButton button, int toolItem, std::int32_t currentStep,
                           int selectedStep) {
    const bool left = button == MouseButton::Left;
    switch (toolItem) {
        case kLighten:
            return left ? StepUp(currentStep) : StepDown(currentStep);
        case kDarken:
            return left ? StepDown(currentStep) : StepUp(currentStep);
        case kPaint:
            if (left) return selectedStep;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

void StoreCell(Picture& picture, Canvas& canvas, Image& preview, const TileTable& table,
               const Ramp& selectorRamp, int x, int y, int step, History* history) {
    CellWriter writer(picture, canvas, preview, table, history,
                      {.selectorRamp = &selectorRamp, .ownStep = false, .drawing = Drawing::Now});
    writer.putStep({x, y}, step);
}

Pick PickFromCell(const Cell& cell, const std::array<int, 4>& currentItems) {
    Pick pick{currentItems, ClampStep(cell.step)};
    const std::int32_t colours[4] = {cell.colourA, cell.colourB, cell.colourC, cell.colourD};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto found =
            std::find(kPalette.begin(), kPalette.end(), static_cast<Colour>(colours[i]));
        if (found != kPalette.end())
            pick.selectorItems[i] = static_cast<int>(found - kPalette.begin());
    }
    return pick;
}

CellSpan BrushSquare(CellPos centre, int size) {
    const int half = size / 2;
    return ClipToPicture({centre.x - half, centre.y - half, centre.x + half, centre.y + half});
}

std::vector<CellPos> BrushCells(CellPos centre, const Brush& brush) {
    const auto [left, top, right, bottom] = BrushSquare(centre, brush.size);
    std::vector<CellPos> cells;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) cells.push_back({x, y});
        if (!brush.mirror) continue;
        // The reflection of [left, right], less the columns the square covers itself.
        const int mirroredLeft = kVisibleColumns - 1 - right;
        const int mirroredRight = kVisibleColumns - 1 - left;
        for (int x = mirroredLeft; x <= mirroredRight; ++x) {
            if (x < left || x > right) cells.push_back({x, y});
        }
    }
    return cells;
}

ActionOutcome ApplyAction(ShadingState& state, const Ramp& selectorRamp, MouseButton button,
                          int toolItem, int px, int py) {
    const CellPos pos = CellUnderPointer(px, py);
    CellWriter writer = EventWriter(state, selectorRamp);
    for (const CellPos cell : BrushCells(pos, state.brush)) {
        const std::optional<int> step =
            NewStep(button, toolItem, state.picture.at(cell.x, cell.y).step, state.selectedStep);
        if (step) writer.putStep(cell, *step);
    }
    return {writer.finish(), CoordinatesText(button, pos)};
}

}  // namespace karvo
