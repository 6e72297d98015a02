// What the left and right mouse buttons do to the Cell under the pointer.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/image.h"
#include "engine/render.h"
#include "engine/shading_state.h"
#include "engine/step_tiles.h"
#include "model/cell.h"
#include "model/palette.h"

namespace karvo {

// Items of the tool selector, in its order.
enum ToolItem : int { kLighten = 0, kDarken = 1, kPaint = 2 };
enum class MouseButton { Left, Right };

struct CellPos {
    int x = 0;
    int y = 0;
    bool operator==(const CellPos&) const = default;
};

// Pointer pixel to Cell, clamped into the visible picture (positions outside the Canvas
// arrive while a button is held).
CellPos CellUnderPointer(int px, int py);

// "0012\r0345" for the left button, "12 345" for the right one.
std::string CoordinatesText(MouseButton button, CellPos cell);

// The Step the tool gives a Cell now at currentStep, or nothing when the Cell is not touched.
std::optional<int> NewStep(MouseButton button, int toolItem, std::int32_t currentStep,
                           int selectedStep);

// Writes the Cell with the table's Ramp, draws its tile on the Canvas and plots its Preview
// pixels with the selectors' Ramp. A Step outside 0..11 is clamped so it has a tile. With a
// history, the Cell's value before is recorded in its open step.
void StoreCell(Picture& picture, Canvas& canvas, Image& preview, const TileTable& table,
               const Ramp& selectorRamp, int x, int y, int step, History* history = nullptr);

// The Cell's part of StoreCell alone: the Step (clamped) and the table's Ramp written, the
// value before recorded with a history, nothing drawn. Operations over large areas write
// through it and have their Cells drawn later.
void WriteCell(Picture& picture, const TileTable& table, int x, int y, int step,
               History* history = nullptr);

// What the middle button picks from a Cell: the items of the four colour selectors and the
// Step to select. A colour outside the Palette keeps the selector's current item; a Step
// outside 0..11 gives the nearer of 0 and 11.
struct Pick {
    std::array<int, 4> selectorItems;
    int step;
};
Pick PickFromCell(const Cell& cell, const std::array<int, 4>& currentItems);

// The brush's square of size Cells a side around a Cell, clipped to the visible picture:
// columns left..right, rows top..bottom.
struct CellSpan {
    int left, top, right, bottom;
};
CellSpan BrushSquare(CellPos centre, int size);

// The Cells one event covers: the brush's square centred on a Cell and, with the mirror,
// the square's reflection (column 79 - x of the same row); clipped to the visible picture,
// each Cell once, row by row.
std::vector<CellPos> BrushCells(CellPos centre, const Brush& brush);

struct ActionOutcome {
    std::string coordinatesText;  // of the Cell under the pointer
    std::vector<CellPos> stored;  // the Cells that changed
};

// One left or right action on the Canvas: the label text first, then the tool on every Cell
// of the state's brush, each as the tool would change it alone.
ActionOutcome ApplyAction(ShadingState& state, const Ramp& selectorRamp, MouseButton button,
                          int toolItem, int px, int py);

}  // namespace karvo
