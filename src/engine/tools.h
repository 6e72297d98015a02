// What the left and right mouse buttons do to the Cell under the pointer.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/cell_writer.h"
#include "engine/image.h"
#include "engine/render.h"
#include "engine/shading_state.h"
#include "engine/step_tiles.h"
#include "model/cell.h"
#include "model/cell_span.h"
#include "model/palette.h"

namespace karvo {

// The rules of the painting tools, as NewStep takes them; the window's tool list
// (app/canvas_tools.cpp) gives each of its tools one, and lists these three first in this order.
enum ToolItem : int { kLighten = 0, kDarken = 1, kPaint = 2 };
enum class MouseButton { Left, Right };

// Pointer pixel to Cell, clamped into the visible picture (positions outside the Canvas
// arrive while a button is held).
CellPos CellUnderPointer(int px, int py);

// "0012\r0345" for the left button, "12 345" for the right one.
std::string CoordinatesText(MouseButton button, CellPos cell);

// The Step the tool gives a Cell now at currentStep, or nothing when the Cell is not touched.
std::optional<int> NewStep(MouseButton button, int toolItem, std::int32_t currentStep,
                           int selectedStep);

// Writes the Cell with the table's Ramp, draws its tile on the Canvas and plots its Preview
// pixels with the selectors' Ramp: a CellWriter of one Cell. A Step outside 0..11 is clamped
// so it has a tile. With a history, the Cell's value before is recorded in its open step.
void StoreCell(Picture& picture, Canvas& canvas, Image& preview, const TileTable& table,
               const Ramp& selectorRamp, int x, int y, int step, History* history = nullptr);

// What the middle button picks from a Cell: the items of the four colour selectors and the
// Step to select. A colour outside the Palette keeps the selector's current item; a Step
// outside 0..11 gives the nearer of 0 and 11.
struct Pick {
    std::array<int, 4> selectorItems;
    int step;
};
Pick PickFromCell(const Cell& cell, const std::array<int, 4>& currentItems);

// The brush's square of size Cells a side around a Cell, clipped to the visible picture.
CellSpan BrushSquare(CellPos centre, int size);

// Whether the Cell dx columns and dy rows from the brush's centre lies in the round brush of
// that size: its centre within half the brush's width of the centre Cell's, measured in
// Canvas pixels (a Cell is 8 wide and 16 high), so that it is round on screen and not a tall
// ellipse of Cells.
bool InRoundBrush(int dx, int dy, int size);

// The brush's Cells row by row around a Cell, as runs of one row each, clipped to the visible
// picture, without the mirror images: one span for the square, a run a row for the round one.
std::vector<CellSpan> BrushRows(CellPos centre, const Brush& brush);

// The Cells one event covers: the brush's square (or round) centred on a Cell and, under symmetry,
// its mirror images across the axes; clipped to the visible picture, each Cell once, row by row.
std::vector<CellPos> BrushCells(CellPos centre, const Brush& brush);

// The Cells an event wrote (drawn now, or by size for a long sweep) and the label's text.
struct ActionOutcome : Written {
    std::string coordinatesText;  // of the Cell under the pointer
};

// The writer of one painting event: it writes into the stroke's open step (nothing recorded
// without one) and plots the Preview with the selectors' Ramp.
inline CellWriter EventWriter(ShadingState& state, const Ramp& selectorRamp) {
    return CellWriter(state, {.selectorRamp = &selectorRamp, .ownStep = false});
}

// One left or right action on the Canvas: the label text first, then the tool on every Cell
// of the state's brush, each as the tool would change it alone.
ActionOutcome ApplyAction(ShadingState& state, const Ramp& selectorRamp, MouseButton button,
                          int toolItem, int px, int py);

}  // namespace karvo
