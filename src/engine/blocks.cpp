/*
 * Implements the rectangle operations on the picture: copying a clipped span into a Block,
 * flipping a Block, and writing Blocks or erasures back through a CellWriter, so each call is
 * recorded and drawn as one undo step. Spans go through ClipToPicture before any Cell is read or
 * written, and a block placed at any position gets its span from SpanAt, which works in 64 bits. A
 * FloatingBlock is laid by ForEachLaidCell, which yields the uncovered hole, then the mirrored
 * copies, then the block itself. LayFloating sends those writes through a CellWriter;
 * LayFloatingInto writes the same sequence straight into a Picture.
 */
#include "engine/blocks.h"

#include <cstdint>

namespace karvo {
namespace {

// Block Cell (bx, by) lands on picture Cell (bx + topLeft.x, by + topLeft.y); only the Cells
// of part, which must lie inside the picture, are written.
void PutBlock(CellWriter& writer, const Block& block, CellPos topLeft, const CellSpan& part) {
    // The loop runs in picture coordinates and derives block coordinates by subtracting topLeft:
    // with topLeft (-2, 5) and part.left 0, picture column 0 reads block column 2.
    for (int y = part.top; y <= part.bottom; ++y) {
        for (int x = part.left; x <= part.right; ++x)
            writer.put({x, y}, block.at(x - topLeft.x, y - topLeft.y));
    }
}

// Every Cell of span erased.
void EraseSpan(CellWriter& writer, const CellSpan& span) {
    // put skips Cells already equal to Cell{}, so erasing an already empty area records nothing.
    for (int y = span.top; y <= span.bottom; ++y) {
        for (int x = span.left; x <= span.right; ++x) writer.put({x, y}, Cell{});
    }
}

// Past any picture coordinate, and far from the limits of int.
constexpr std::int64_t kFar = std::int64_t{1} << 30;

// The span a block covers with its top-left Cell at topLeft. Worked out in 64 bits and held
// within kFar, so a position far outside cannot overflow.
CellSpan SpanAt(CellPos topLeft, int width, int height) {
    // Each edge is clamped to ±kFar: topLeft.x near INT_MAX plus a width of 10 overflows int, but
    // here it becomes 2^30, which ClipToPicture then cuts off instead of seeing a wrapped negative
    // edge.
    const auto held = [](std::int64_t v) { return static_cast<int>(std::clamp(v, -kFar, kFar)); };
    return {held(topLeft.x), held(topLeft.y), held(std::int64_t{topLeft.x} + width - 1),
            held(std::int64_t{topLeft.y} + height - 1)};
}

}  // namespace

CellSpan SelectionBetween(CellPos press, CellPos pointer) {
    // Each coordinate is clamped before min and max, so a drag up or left works too: press (5, 3)
    // and pointer (-4, 10) give columns 0..5 and rows 3..10.
    const auto column = [](int x) { return std::clamp(x, 0, kVisibleColumns - 1); };
    const auto row = [](int y) { return std::clamp(y, 0, kVisibleRows - 1); };
    return {std::min(column(press.x), column(pointer.x)), std::min(row(press.y), row(pointer.y)),
            std::max(column(press.x), column(pointer.x)), std::max(row(press.y), row(pointer.y))};
}

Block CopyBlock(const Picture& picture, const CellSpan& span) {
    const CellSpan part = ClipToPicture(span);
    // A span wholly outside the picture gives a default Block with width and height 0.
    if (IsEmpty(part)) return {};
    Block block(WidthOf(part), HeightOf(part));
    for (int y = 0; y < block.height; ++y) {
        // Each block row is copied as block.width consecutive Cells taken from the picture's row,
        // starting at part.left.
        const Cell* row = &picture.at(part.left, part.top + y);
        std::copy(row, row + block.width, &block.at(0, y));
    }
    return block;
}

Block Flipped(const Block& block, FlipAxis axis) {
    Block flipped(block.width, block.height);
    for (int y = 0; y < block.height; ++y) {
        for (int x = 0; x < block.width; ++x) {
            // LeftRight mirrors x only, TopBottom mirrors y only: with width 4, column 0 goes to
            // column 3.
            const bool across = axis == FlipAxis::LeftRight;
            flipped.at(across ? block.width - 1 - x : x, across ? y : block.height - 1 - y) =
                block.at(x, y);
        }
    }
    return flipped;
}

Written EraseCells(ShadingState& state, const CellSpan& span) {
    CellWriter writer(state);
    EraseSpan(writer, ClipToPicture(span));
    return writer.finish();
}

CutOutcome CutBlock(ShadingState& state, const CellSpan& span) {
    // The copy has to come before the erase, or the cut block would hold only zero Cells.
    CutOutcome cut{CopyBlock(state.picture, span), {}};
    cut.changed = EraseCells(state, span);
    return cut;
}

Written LayBlock(ShadingState& state, const Block& block, CellPos topLeft) {
    CellWriter writer(state);
    // The span is clipped before PutBlock, so only the visible part of the block is written.
    PutBlock(writer, block, topLeft, ClipToPicture(SpanAt(topLeft, block.width, block.height)));
    return writer.finish();
}

Written FlipCells(ShadingState& state, const CellSpan& span, FlipAxis axis) {
    const CellSpan part = ClipToPicture(span);
    // An empty part returns before any CellWriter is made, so no history step is begun.
    if (IsEmpty(part)) return {};
    // The flipped copy is laid back at the part's own top-left, covering the same rectangle; Cells
    // that come out equal are not written.
    return LayBlock(state, Flipped(CopyBlock(state.picture, part), axis), {part.left, part.top});
}

Written EraseAll(ShadingState& state) {
    CellWriter writer(state);
    // Unlike the other operations this uses kPictureColumns and kPictureRows rather than
    // ClipToPicture, so it reaches the hidden column and row.
    EraseSpan(writer, {0, 0, kPictureColumns - 1, kPictureRows - 1});
    return writer.finish();
}

FloatingBlock LiftBlock(const Picture& picture, const CellSpan& span) {
    FloatingBlock floating = LiftCopy(picture, span);
    // liftedFrom is set only when Cells were copied, so an empty lift leaves no hole to erase.
    if (!floating.block.empty()) floating.liftedFrom = ClipToPicture(span);
    return floating;
}

FloatingBlock LiftCopy(const Picture& picture, const CellSpan& span) {
    const CellSpan part = ClipToPicture(span);
    // The position is the clipped part's top-left, so the block first floats exactly over its
    // source; liftedFrom stays empty, so laying it erases nothing.
    return {CopyBlock(picture, part), {part.left, part.top}, std::nullopt};
}

CellSpan SpanOf(const FloatingBlock& floating) {
    return SpanAt(floating.position, floating.block.width, floating.block.height);
}

CellPos DraggedTo(CellPos startPosition, CellPos pressCell, CellPos pointerCell) {
    // Example: start (10, 4), press on (12, 6), pointer now on (15, 5) gives (13, 3).
    return {startPosition.x + pointerCell.x - pressCell.x,
            startPosition.y + pointerCell.y - pressCell.y};
}

std::vector<FloatingBlock> MirroredCopies(const FloatingBlock& floating, const Symmetry& symmetry) {
    std::vector<FloatingBlock> copies;
    const MirroredSpans images = MirroredSpansOf(symmetry, SpanOf(floating));
    for (std::size_t i = 0; i < images.count; ++i) {
        Block block = floating.block;
        // An image reflected across both axes gets both flips.
        if (images.acrossColumns[i]) block = Flipped(block, FlipAxis::LeftRight);
        if (images.acrossRows[i]) block = Flipped(block, FlipAxis::TopBottom);
        copies.push_back(
            {std::move(block), {images.spans[i].left, images.spans[i].top}, std::nullopt});
    }
    return copies;
}

namespace {

// What laying writes, in its order: the Cells of the old place that no laid part covers
// erased, then the mirrored copies, then the block. put(cell, value) writes one Cell.
template <typename Put>
void ForEachLaidCell(const FloatingBlock& floating, const Symmetry& symmetry, Put put) {
    std::vector<FloatingBlock> parts = MirroredCopies(floating, symmetry);
    // The block itself comes last among the parts, so it is written after its mirrors and wins
    // where they overlap.
    parts.push_back({floating.block, floating.position, std::nullopt});
    if (floating.liftedFrom) {
        const CellSpan hole = ClipToPicture(*floating.liftedFrom);
        for (int y = hole.top; y <= hole.bottom; ++y) {
            for (int x = hole.left; x <= hole.right; ++x) {
                const bool covered = std::any_of(parts.begin(), parts.end(), [&](const auto& p) {
                    // A hole Cell under any part is skipped here, since that part rewrites it;
                    // erasing it first would make an unchanged Cell look changed.
                    return Contains(LaidPart(p), {x, y});
                });
                if (!covered) put(CellPos{x, y}, Cell{});
            }
        }
    }
    for (const FloatingBlock& part : parts) {
        const CellSpan laid = LaidPart(part);
        for (int y = laid.top; y <= laid.bottom; ++y) {
            for (int x = laid.left; x <= laid.right; ++x) {
                // Block coordinates are picture coordinates minus the part's position, as in
                // PutBlock.
                put(CellPos{x, y}, part.block.at(x - part.position.x, y - part.position.y));
            }
        }
    }
}

}  // namespace

Written LayFloating(ShadingState& state, const FloatingBlock& floating, const Symmetry& symmetry) {
    CellWriter writer(state);
    // A Cell under two parts is written twice; the history keeps its value from before.
    ForEachLaidCell(floating, symmetry,
                    [&](CellPos cell, const Cell& value) { writer.put(cell, value); });
    return writer.finish();
}

void LayFloatingInto(Picture& picture, const FloatingBlock& floating, const Symmetry& symmetry) {
    // The same order as LayFloating, so the copy ends with the Cells the picture would have,
    // without history or drawing.
    ForEachLaidCell(floating, symmetry,
                    [&](CellPos cell, const Cell& value) { picture.at(cell.x, cell.y) = value; });
}

}  // namespace karvo
