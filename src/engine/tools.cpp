/*
 * Turns a pointer position, a button and a tool into new Steps for the Cells a brush covers.
 * CellUnderPointer picks the centre Cell, BrushCells widens it through BrushRows (square or round)
 * and the symmetry's mirror images into a row-ordered list without duplicates, and NewStep gives
 * each Cell's Step from its current one. ApplyAction chains these and writes through an
 * EventWriter. StoreCell writes one Cell through a writer of its own, and PickFromCell maps a
 * Cell's colours back to Palette indexes.
 */
#include "engine/tools.h"

#include <algorithm>
#include <cstdio>

#include "engine/render.h"
#include "model/step.h"

namespace karvo {
namespace {

// Saturates at kMaxStep, so lightening the top Step leaves it there.
std::int32_t StepUp(std::int32_t s) {
    return s >= kMaxStep ? kMaxStep : s + 1;
}
// Saturates at 0 the same way.
std::int32_t StepDown(std::int32_t s) {
    return s <= 0 ? 0 : s - 1;
}

}  // namespace

CellPos CellUnderPointer(int px, int py) {
    // Truncating division, then clamped: a pointer past the right edge gives the last visible
    // column.
    return {std::clamp(px / kTileWidth, 0, kVisibleColumns - 1),
            std::clamp(py / kTileHeight, 0, kVisibleRows - 1)};
}

std::string CoordinatesText(MouseButton button, CellPos cell) {
    char text[32];
    if (button == MouseButton::Left) {
        // The buffer of 32 holds either format for any two ints, the longest being 24 characters
        // with the terminator.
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
        // The right button does the opposite tool: lighten's right is darken's left.
        case kLighten:
            return left ? StepUp(currentStep) : StepDown(currentStep);
        case kDarken:
            return left ? StepDown(currentStep) : StepUp(currentStep);
        case kPaint:
            // Paint's right button, and any other tool item, leave the Cell alone.
            if (left) return selectedStep;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

void StoreCell(Picture& picture, Canvas& canvas, Image& preview, const TileTable& table,
               const Ramp& selectorRamp, int x, int y, int step, History* history) {
    // Drawing::Now draws the tile immediately; history, when given, is passed through to the
    // writer.
    CellWriter writer(picture, canvas, preview, table, history,
                      {.selectorRamp = &selectorRamp, .ownStep = false, .drawing = Drawing::Now});
    writer.putStep({x, y}, step);
}

Pick PickFromCell(const Cell& cell, const std::array<int, 4>& currentItems) {
    // Selector items start as the current ones and are overwritten only for colours found below.
    Pick pick{currentItems, ClampStep(cell.step)};
    const std::int32_t colours[4] = {cell.colourA, cell.colourB, cell.colourC, cell.colourD};
    for (std::size_t i = 0; i < 4; ++i) {
        // std::find takes the first match, so a colour in the Palette twice gives the lower index.
        const auto found =
            std::find(kPalette.begin(), kPalette.end(), static_cast<Colour>(colours[i]));
        if (found != kPalette.end())
            pick.selectorItems[i] = static_cast<int>(found - kPalette.begin());
    }
    return pick;
}

CellSpan BrushSquare(CellPos centre, int size) {
    // The side is 2 × (size / 2) + 1, so an even size covers one more: size 4 gives 5 × 5.
    const int half = size / 2;
    return ClipToPicture({centre.x - half, centre.y - half, centre.x + half, centre.y + half});
}

bool InRoundBrush(int dx, int dy, int size) {
    // Radius and offsets in Canvas pixels. For size 5 the radius is 20: (1, 1) is 8² + 16² = 320,
    // inside, while (2, 1) is 512, outside.
    const int radius = size * kTileWidth / 2;
    const int x = dx * kTileWidth, y = dy * kTileHeight;
    return x * x + y * y <= radius * radius;
}

std::vector<CellSpan> BrushRows(CellPos centre, const Brush& brush) {
    const CellSpan square = BrushSquare(centre, brush.size);
    if (!brush.round) return {square};
    std::vector<CellSpan> rows;
    const int half = brush.size / 2;
    // Rows past the radius stay empty: for size 5, dy 2 is 32 pixels down, so only rows −1..1 are
    // drawn.
    for (int y = square.top; y <= square.bottom; ++y) {
        // The widest run of the row within the radius, then clipped as the square is.
        int reach = half;
        while (reach >= 0 && !InRoundBrush(reach, y - centre.y, brush.size)) --reach;
        if (reach < 0) continue;
        const CellSpan run = ClipToPicture({centre.x - reach, y, centre.x + reach, y});
        // Clipping can empty a run that lay wholly off the picture.
        if (!IsEmpty(run)) rows.push_back(run);
    }
    return rows;
}

std::vector<CellPos> BrushCells(CellPos centre, const Brush& brush) {
    std::vector<CellPos> cells;
    for (const CellSpan& run : BrushRows(centre, brush)) {
        for (int y = run.top; y <= run.bottom; ++y) {
            for (int x = run.left; x <= run.right; ++x) cells.push_back({x, y});
        }
    }
    if (!brush.symmetry.on()) return cells;
    // Only the brush's own Cells are mirrored; the appended images are not mirrored again.
    const std::size_t own = cells.size();
    for (std::size_t i = 0; i < own; ++i) {
        for (const CellPos image : MirrorsOf(brush.symmetry, cells[i])) cells.push_back(image);
    }
    // Where the square and its images overlap, a Cell is still changed once.
    std::sort(cells.begin(), cells.end(),
              [](CellPos a, CellPos b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    return cells;
}

ActionOutcome ApplyAction(ShadingState& state, const Ramp& selectorRamp, MouseButton button,
                          int toolItem, int px, int py) {
    const CellPos pos = CellUnderPointer(px, py);
    CellWriter writer = EventWriter(state, selectorRamp);
    // BrushCells has no duplicates, so each Cell changes once an event, from its Step before the
    // event.
    for (const CellPos cell : BrushCells(pos, state.brush)) {
        const std::optional<int> step =
            NewStep(button, toolItem, state.picture.at(cell.x, cell.y).step, state.selectedStep);
        if (step) writer.putStep(cell, *step);
    }
    return {writer.finish(), CoordinatesText(button, pos)};
}

}  // namespace karvo
