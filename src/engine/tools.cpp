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
    step = ClampStep(step);
    WriteCell(picture, table, x, y, step, history);
    canvas.forDrawingOver(y).draw(table.tiles[static_cast<std::size_t>(step)], x * kTileWidth,
                                  y * kTileHeight);
    PlotPreviewCell(preview, selectorRamp, x, y, step);
}

void WriteCell(Picture& picture, const TileTable& table, int x, int y, int step, History* history) {
    Cell& cell = picture.at(x, y);
    if (history) history->record(static_cast<std::size_t>(y * kPictureColumns + x), cell);
    cell.step = ClampStep(step);
    cell.colourA = static_cast<std::int32_t>(table.ramp.colours[0]);
    cell.colourB = static_cast<std::int32_t>(table.ramp.colours[1]);
    cell.colourC = static_cast<std::int32_t>(table.ramp.colours[2]);
    cell.colourD = static_cast<std::int32_t>(table.ramp.colours[3]);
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
    return {std::max(centre.x - half, 0), std::max(centre.y - half, 0),
            std::min(centre.x + half, kVisibleColumns - 1),
            std::min(centre.y + half, kVisibleRows - 1)};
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
    ActionOutcome outcome{CoordinatesText(button, pos), {}};
    for (const CellPos cell : BrushCells(pos, state.brush)) {
        const std::optional<int> step =
            NewStep(button, toolItem, state.picture.at(cell.x, cell.y).step, state.selectedStep);
        if (!step) continue;
        StoreCell(state.picture, state.canvas, state.preview, state.tileTable, selectorRamp, cell.x,
                  cell.y, *step, &state.history);
        outcome.stored.push_back(cell);
    }
    return outcome;
}

}  // namespace karvo
