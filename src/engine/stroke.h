// Strokes of the painting tools: the brush swept along the straight line between the Cells of
// two events, each Cell changed at most once a stroke for each button, and Shift lines.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/shading_state.h"
#include "engine/tools.h"
#include "model/palette.h"

namespace karvo {

// The Cells of the straight line from one Cell to another, both included, each once, in order
// from `from`; successive Cells touch at an edge or a corner (Bresenham's line).
std::vector<CellPos> LineCells(CellPos from, CellPos to);

// One stroke, from the press until no button is held, and where the last one ended.
//
// With the smallest brush unmirrored an event does what ApplyAction does: the Cell under the
// pointer changes once more for every event. With a larger brush, or mirrored, the brush is
// swept along the line from the Cell of the button's previous event of the stroke, and a Cell
// changes at most once a stroke for each button: one stroke of "lighten" raises an area by
// one Step however it was drawn. With both buttons held the window calls the left action and
// then the right action of the same event, as before.
//
// Every Cell goes through an event's CellWriter (EventWriter) into the history step that the
// stroke keeps open, so one undo takes back the whole stroke.
class Stroke {
  public:
    // Opens a stroke (and the history step) unless one is open; nothing is touched yet.
    // press, move and line open one themselves, so a stroke can start with a move.
    void begin(ShadingState& state);
    // Ends the stroke and its history step; its last Cell is where the next line starts.
    void end(ShadingState& state);
    bool open() const { return open_; }

    // A press of the button: the brush at the Cell under the pointer; no sweep from where the
    // button was before, since it was let go in between.
    ActionOutcome press(ShadingState& state, const Ramp& selectorRamp, MouseButton button,
                        int toolItem, int px, int py);
    // A move with the button held: the brush swept from the button's previous Cell of the
    // stroke (without one, as a press).
    ActionOutcome move(ShadingState& state, const Ramp& selectorRamp, MouseButton button,
                       int toolItem, int px, int py);
    // A press with Shift: the brush, of any size, swept from where the last stroke ended to the
    // Cell under the pointer, each Cell changed once; the stroke goes on from there. Without a
    // last stroke, a plain press. Pressed while a stroke is open (the other button held), the
    // line still starts where the last ended stroke ended.
    ActionOutcome line(ShadingState& state, const Ramp& selectorRamp, MouseButton button,
                       int toolItem, int px, int py);

    // Where the next line starts: the Cell of the last event of the last stroke ended.
    std::optional<CellPos> lineStart() const { return lineStart_; }
    // After an open there is nothing to draw a line from.
    void forgetLineStart() { lineStart_.reset(); }

  private:
    static constexpr std::size_t kCells = std::size_t{kPictureColumns} * kPictureRows;
    static int ButtonIndex(MouseButton button) { return button == MouseButton::Left ? 0 : 1; }

    // The tool on each Cell of the brush at every Cell of the line, skipping those the
    // button has changed in this stroke.
    void sweep(ShadingState& state, CellWriter& writer, MouseButton button, int toolItem,
               CellPos from, CellPos to);
    void touch(std::size_t index, int button);

    bool open_ = false;
    // By Cell index (row * 81 + column): bit 0 when the left button's action changed it in
    // this stroke, bit 1 the right's. touched_ lists the Cells with a bit set, so a new
    // stroke clears only those.
    std::vector<std::uint8_t> touchedBits_;
    std::vector<std::uint32_t> touched_;
    std::array<std::optional<CellPos>, 2> previous_;  // by button, in this stroke
    std::optional<CellPos> last_;                     // of any event of this stroke
    std::optional<CellPos> lineStart_;
};

}  // namespace karvo
