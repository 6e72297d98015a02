// The brush swept between events, once a Cell a stroke for each button, and Shift lines.
#include "engine/stroke.h"

#include <cstdlib>

namespace karvo {
namespace {

// Row-major, matching touchedBits_'s size of kPictureColumns × kPictureRows.
std::size_t IndexOf(CellPos cell) {
    return static_cast<std::size_t>(cell.y) * kPictureColumns + static_cast<std::size_t>(cell.x);
}

// The smallest brush without symmetry keeps the rule of one change an event.
bool ChangesOnceAnEvent(const Brush& brush) {
    // Only this case makes move hand the event to ApplyAction; a larger brush or symmetry switches
    // to the sweep.
    return brush.size <= Brush::kSmallest && !brush.symmetry.on();
}

}  // namespace

// dy is kept negative so error = dx + dy weighs both axes. A step in x happens when twice the
// error reaches dy, a step in y when it is at most dx, and both together make a diagonal. Example:
// (0,0)→(3,1) gives (0,0), (1,0), (2,1), (3,1).
std::vector<CellPos> LineCells(CellPos from, CellPos to) {
    const int dx = std::abs(to.x - from.x), dy = -std::abs(to.y - from.y);
    const int sx = from.x < to.x ? 1 : -1, sy = from.y < to.y ? 1 : -1;
    std::vector<CellPos> cells;
    // Each step advances the longer axis, so the line has exactly max(dx, |dy|) + 1 Cells.
    cells.reserve(static_cast<std::size_t>(std::max(dx, -dy)) + 1);
    CellPos at = from;
    for (int error = dx + dy;;) {
        cells.push_back(at);
        // The break comes after the push, so `to` is included and from == to yields one Cell.
        if (at == to) break;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            at.x += sx;
        }
        if (twice <= dx) {
            error += dx;
            at.y += sy;
        }
    }
    return cells;
}

void Stroke::begin(ShadingState& state) {
    // The history step is begun on every call; only the stroke's own state is reset just once.
    state.history.beginStep();
    if (open_) return;
    open_ = true;
    // Allocated on the first stroke. After that only the Cells listed in touched_ are cleared, so
    // the cost follows the last stroke's size rather than kCells.
    if (touchedBits_.empty()) touchedBits_.assign(kCells, 0);
    for (const std::uint32_t index : touched_) touchedBits_[index] = 0;
    touched_.clear();
    // Cleared so that the first move sweeps nothing from the last stroke; lineStart_ is kept for
    // line.
    previous_ = {};
    last_.reset();
}

void Stroke::end(ShadingState& state) {
    state.history.endStep(state.picture);
    if (!open_) return;
    open_ = false;
    // A stroke without any event leaves lineStart_ as it was.
    if (last_) lineStart_ = last_;
}

void Stroke::touch(std::size_t index, int button) {
    // Listed only while its byte is zero, so a Cell both buttons changed appears once.
    if (touchedBits_[index] == 0) touched_.push_back(static_cast<std::uint32_t>(index));
    touchedBits_[index] |= static_cast<std::uint8_t>(1 << button);
}

void Stroke::sweep(ShadingState& state, CellWriter& writer, MouseButton button, int toolItem,
                   CellPos from, CellPos to) {
    const int b = ButtonIndex(button);
    // Each button has its own bit, so the other button's changes do not block this one.
    const std::uint8_t bit = static_cast<std::uint8_t>(1 << b);
    for (const CellPos centre : LineCells(from, to)) {
        for (const CellPos cell : BrushCells(centre, state.brush)) {
            const std::size_t index = IndexOf(cell);
            // A Cell under the overlapping brushes of successive events changes only the first
            // time.
            if (touchedBits_[index] & bit) continue;
            const std::optional<int> step =
                NewStep(button, toolItem, state.picture.cells()[index].step, state.selectedStep);
            // A Cell the tool leaves alone is not marked.
            if (!step) continue;
            writer.putStep(cell, *step);
            touch(index, b);
        }
    }
}

ActionOutcome Stroke::press(ShadingState& state, const Ramp& selectorRamp, MouseButton button,
                            int toolItem, int px, int py) {
    begin(state);
    // With this button's previous Cell gone, move sweeps from pos to pos: just the brush at the
    // pointer.
    previous_[static_cast<std::size_t>(ButtonIndex(button))].reset();
    return move(state, selectorRamp, button, toolItem, px, py);
}

ActionOutcome Stroke::move(ShadingState& state, const Ramp& selectorRamp, MouseButton button,
                           int toolItem, int px, int py) {
    begin(state);
    const CellPos pos = CellUnderPointer(px, py);
    std::optional<CellPos>& previous = previous_[static_cast<std::size_t>(ButtonIndex(button))];
    ActionOutcome outcome;
    if (ChangesOnceAnEvent(state.brush)) {
        outcome = ApplyAction(state, selectorRamp, button, toolItem, px, py);
        // Marked all the same, so a brush made larger within the stroke leaves these alone.
        for (const CellPos cell : outcome.stored) touch(IndexOf(cell), ButtonIndex(button));
    } else {
        CellWriter writer = EventWriter(state, selectorRamp);
        // Without a previous Cell for this button the line is the single Cell pos.
        sweep(state, writer, button, toolItem, previous.value_or(pos), pos);
        outcome = {writer.finish(), CoordinatesText(button, pos)};
    }
    // Kept per button, so two held buttons each sweep from their own last Cell; last_ takes
    // either, for end.
    previous = pos;
    last_ = pos;
    return outcome;
}

ActionOutcome Stroke::line(ShadingState& state, const Ramp& selectorRamp, MouseButton button,
                           int toolItem, int px, int py) {
    // With no ended stroke yet, this is a plain press.
    if (!lineStart_) return press(state, selectorRamp, button, toolItem, px, py);
    const CellPos start = *lineStart_;
    // If a stroke is already open, begin resets nothing, and the line still starts from the last
    // ended stroke.
    begin(state);
    const CellPos pos = CellUnderPointer(px, py);
    CellWriter writer = EventWriter(state, selectorRamp);
    // The line always sweeps, whatever the brush size, so each Cell on it changes once.
    sweep(state, writer, button, toolItem, start, pos);
    // The next move of this button continues from the line's end.
    previous_[static_cast<std::size_t>(ButtonIndex(button))] = pos;
    last_ = pos;
    return {writer.finish(), CoordinatesText(button, pos)};
}

}  // namespace karvo
