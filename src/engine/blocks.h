// Block work on rectangles of Cells: the selection between two Cells, copy, cut, erase, flip,
// the floating block of a paste or a move, and laying it down. Each write is one undo step.
#pragma once

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/cell_writer.h"
#include "engine/shading_state.h"
#include "engine/symmetry.h"
#include "engine/tools.h"
#include "model/cell.h"
#include "model/cell_span.h"

namespace karvo {

// Cells copied out of the picture: width x height of them, row by row, each with all five
// of its values.
struct Block {
    int width = 0;
    int height = 0;
    std::vector<Cell> cells;

    Block() = default;
    // All Cells zero, as in a new picture.
    Block(int w, int h)
        : width(std::max(w, 0)),
          height(std::max(h, 0)),
          cells(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {}

    Cell& at(int x, int y) { return cells[index(x, y)]; }
    const Cell& at(int x, int y) const { return cells[index(x, y)]; }
    bool empty() const { return cells.empty(); }
    bool operator==(const Block&) const = default;

  private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x);
    }
};

// The selection of a drag: every Cell from the press's Cell to the pointer's, both included,
// dragged in any direction, clamped into the visible picture.
CellSpan SelectionBetween(CellPos press, CellPos pointer);

// The Cells of the span's visible part; empty when the span has none.
Block CopyBlock(const Picture& picture, const CellSpan& span);

// H flips left to right, V top to bottom. Cells move whole: each keeps its own values.
enum class FlipAxis { LeftRight, TopBottom };
Block Flipped(const Block& block, FlipAxis axis);

// The operations that write Cells. Each writes every Cell with its own five values through a
// CellWriter (a value written over an equal one is no write), which draws it from its own
// colours, records it in the history, and returns the Cells whose values changed, each once.
// Each is one undo step of its own; called while a step is open, its Cells join that step,
// which stays open.

// Erased Cells hold all five values 0. Delete.
Written EraseCells(ShadingState& state, const CellSpan& span);

// Ctrl+X: the Cells copied, then erased.
struct CutOutcome {
    Block block;
    Written changed;
};
CutOutcome CutBlock(ShadingState& state, const CellSpan& span);

// The block with its top-left Cell at topLeft, which may lie outside the picture: what falls
// outside the visible 80 x 1000 is left out, nothing wraps.
Written LayBlock(ShadingState& state, const Block& block, CellPos topLeft);

// The span's visible Cells flipped in place.
Written FlipCells(ShadingState& state, const CellSpan& span, FlipAxis axis);

// "new": every Cell of the Picture, hidden column 80 and row 1000 included, erased.
Written EraseAll(ShadingState& state);

// A block shown over the picture and not yet in it: pasted, lifted by a drag of the
// selection (moved), or copied by a Ctrl+drag. It is kept whole wherever it is; position may
// lie outside the picture, and so may part or all of the block. The picture and the history
// do not see it before it is laid (the saves write a copy with it laid), so Ctrl+Z while it
// floats only drops it: a lifted block is then where it was, a pasted one gone.
struct FloatingBlock {
    Block block;
    CellPos position;  // of its top-left Cell
    // A moved block's Cells in the picture, which the window shows erased (black, as zero
    // Cells are) while it floats, and which laying erases.
    std::optional<CellSpan> liftedFrom;
};

// A drag inside the selection: the visible part of span, to be moved.
FloatingBlock LiftBlock(const Picture& picture, const CellSpan& span);
// A Ctrl+drag inside the selection: the same Cells, leaving the picture as it is.
FloatingBlock LiftCopy(const Picture& picture, const CellSpan& span);

// Where the block covers the picture, unclipped, and the part of it that laying writes.
CellSpan SpanOf(const FloatingBlock& floating);
inline CellSpan LaidPart(const FloatingBlock& floating) {
    return ClipToPicture(SpanOf(floating));
}

// The position of a block dragged Cell by Cell: where it was at the press, moved by the
// pointer's Cells since.
CellPos DraggedTo(CellPos startPosition, CellPos pressCell, CellPos pointerCell);

// The block's mirror images under the symmetry, each flipped across its axis and placed where
// the axis reflects the block: none when it is off, one or three when on. None of them was
// lifted from anywhere.
std::vector<FloatingBlock> MirroredCopies(const FloatingBlock& floating, const Symmetry& symmetry);

// Lays the block down as one undo step: a moved block's old Cells erased, then its mirrored
// copies and last the block itself (which wins where they overlap), each written as LayBlock
// writes it. A Cell that ends as it was is not among the changed.
Written LayFloating(ShadingState& state, const FloatingBlock& floating,
                    const Symmetry& symmetry = {});
// The same into a copy of the picture, without the history: what the saves write.
void LayFloatingInto(Picture& picture, const FloatingBlock& floating,
                     const Symmetry& symmetry = {});

}  // namespace karvo
