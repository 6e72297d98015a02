#include "engine/blocks.h"

#include <array>
#include <cstdint>

#include "engine/render.h"
#include "model/shade_masks.h"
#include "model/step.h"

namespace karvo {
namespace {

// Writes Cells with their own values, as one undo step unless the caller has a step open.
class CellWriter {
  public:
    explicit CellWriter(ShadingState& state) : state_(state), ownStep_(!state.history.stepOpen()) {
        if (ownStep_) state_.history.beginStep();
    }

    void put(int x, int y, const Cell& value) {
        Cell& cell = state_.picture.at(x, y);
        if (cell == value) return;
        state_.history.record(
            static_cast<std::size_t>(y) * kPictureColumns + static_cast<std::size_t>(x), cell);
        cell = value;
        RedrawCellLater(state_.picture, state_.canvas, state_.preview, x, y);
        changed_.push_back({x, y});
    }

    // Block Cell (bx, by) lands on picture Cell (bx + topLeft.x, by + topLeft.y); only the
    // Cells of part, which must lie inside the picture, are written.
    void putBlock(const Block& block, CellPos topLeft, const CellSpan& part) {
        for (int y = part.top; y <= part.bottom; ++y) {
            for (int x = part.left; x <= part.right; ++x)
                put(x, y, block.at(x - topLeft.x, y - topLeft.y));
        }
    }

    std::vector<CellPos> finish() {
        if (ownStep_) state_.history.endStep(state_.picture);
        return std::move(changed_);
    }

  private:
    ShadingState& state_;
    bool ownStep_;
    std::vector<CellPos> changed_;
};

// Past any picture coordinate, and far from the limits of int.
constexpr std::int64_t kFar = std::int64_t{1} << 30;

// The span a block covers with its top-left Cell at topLeft. Worked out in 64 bits and held
// within kFar, so a position far outside cannot overflow.
CellSpan SpanAt(CellPos topLeft, int width, int height) {
    const auto held = [](std::int64_t v) { return static_cast<int>(std::clamp(v, -kFar, kFar)); };
    return {held(topLeft.x), held(topLeft.y), held(std::int64_t{topLeft.x} + width - 1),
            held(std::int64_t{topLeft.y} + height - 1)};
}

// All-ones where a mask row takes the second colour, for each Level and row parity: every
// mask repeats one even and one odd row.
using MaskRowWords = std::array<std::array<std::array<Colour, kTileWidth>, 2>, kLevelCount>;

constexpr MaskRowWords MakeMaskRowWords() {
    MaskRowWords words{};
    for (int level = 0; level < kLevelCount; ++level) {
        for (int parity = 0; parity < 2; ++parity) {
            for (int x = 0; x < kTileWidth; ++x)
                words[level][parity][x] = ShadeMaskBit(level, x, parity) ? 0xFFFFFFFFu : 0u;
        }
    }
    return words;
}

constexpr MaskRowWords kMaskRowWords = MakeMaskRowWords();

}  // namespace

CellSpan ClipToPicture(const CellSpan& span) {
    return {std::max(span.left, 0), std::max(span.top, 0),
            std::min(span.right, kVisibleColumns - 1), std::min(span.bottom, kVisibleRows - 1)};
}

CellSpan SelectionBetween(CellPos press, CellPos pointer) {
    const auto column = [](int x) { return std::clamp(x, 0, kVisibleColumns - 1); };
    const auto row = [](int y) { return std::clamp(y, 0, kVisibleRows - 1); };
    return {std::min(column(press.x), column(pointer.x)), std::min(row(press.y), row(pointer.y)),
            std::max(column(press.x), column(pointer.x)), std::max(row(press.y), row(pointer.y))};
}

Block CopyBlock(const Picture& picture, const CellSpan& span) {
    const CellSpan part = ClipToPicture(span);
    if (IsEmpty(part)) return {};
    Block block(WidthOf(part), HeightOf(part));
    for (int y = 0; y < block.height; ++y) {
        const Cell* row = &picture.at(part.left, part.top + y);
        std::copy(row, row + block.width, &block.at(0, y));
    }
    return block;
}

Block Flipped(const Block& block, FlipAxis axis) {
    Block flipped(block.width, block.height);
    for (int y = 0; y < block.height; ++y) {
        for (int x = 0; x < block.width; ++x) {
            const bool across = axis == FlipAxis::LeftRight;
            flipped.at(across ? block.width - 1 - x : x, across ? y : block.height - 1 - y) =
                block.at(x, y);
        }
    }
    return flipped;
}

std::vector<CellPos> EraseCells(ShadingState& state, const CellSpan& span) {
    CellWriter writer(state);
    const CellSpan part = ClipToPicture(span);
    for (int y = part.top; y <= part.bottom; ++y) {
        for (int x = part.left; x <= part.right; ++x) writer.put(x, y, Cell{});
    }
    return writer.finish();
}

CutOutcome CutBlock(ShadingState& state, const CellSpan& span) {
    CutOutcome cut{CopyBlock(state.picture, span), {}};
    cut.changed = EraseCells(state, span);
    return cut;
}

std::vector<CellPos> LayBlock(ShadingState& state, const Block& block, CellPos topLeft) {
    CellWriter writer(state);
    writer.putBlock(block, topLeft, ClipToPicture(SpanAt(topLeft, block.width, block.height)));
    return writer.finish();
}

std::vector<CellPos> FlipCells(ShadingState& state, const CellSpan& span, FlipAxis axis) {
    const CellSpan part = ClipToPicture(span);
    if (IsEmpty(part)) return {};
    return LayBlock(state, Flipped(CopyBlock(state.picture, part), axis), {part.left, part.top});
}

std::vector<CellPos> EraseAll(ShadingState& state) {
    CellWriter writer(state);
    for (int y = 0; y < kPictureRows; ++y) {
        for (int x = 0; x < kPictureColumns; ++x) writer.put(x, y, Cell{});
    }
    return writer.finish();
}

FloatingBlock LiftBlock(const Picture& picture, const CellSpan& span) {
    FloatingBlock floating = LiftCopy(picture, span);
    if (!floating.block.empty()) floating.liftedFrom = ClipToPicture(span);
    return floating;
}

FloatingBlock LiftCopy(const Picture& picture, const CellSpan& span) {
    const CellSpan part = ClipToPicture(span);
    return {CopyBlock(picture, part), {part.left, part.top}, std::nullopt};
}

CellSpan SpanOf(const FloatingBlock& floating) {
    return SpanAt(floating.position, floating.block.width, floating.block.height);
}

CellPos DraggedTo(CellPos startPosition, CellPos pressCell, CellPos pointerCell) {
    return {startPosition.x + pointerCell.x - pressCell.x,
            startPosition.y + pointerCell.y - pressCell.y};
}

std::vector<CellPos> LayFloating(ShadingState& state, const FloatingBlock& floating) {
    CellWriter writer(state);
    // The block first, then what it leaves of its old place: each Cell is written once.
    const CellSpan laid = LaidPart(floating);
    writer.putBlock(floating.block, floating.position, laid);
    if (floating.liftedFrom) {
        const CellSpan hole = ClipToPicture(*floating.liftedFrom);
        for (int y = hole.top; y <= hole.bottom; ++y) {
            for (int x = hole.left; x <= hole.right; ++x) {
                if (!Contains(laid, {x, y})) writer.put(x, y, Cell{});
            }
        }
    }
    return writer.finish();
}

Image BlockImage(const Block& block) {
    Image image(block.width * kTileWidth, block.height * kTileHeight);
    // Each Cell row is two pixel rows, even and odd, repeated down its 16.
    std::vector<Colour> rows[2] = {std::vector<Colour>(static_cast<std::size_t>(image.width())),
                                   std::vector<Colour>(static_cast<std::size_t>(image.width()))};
    for (int y = 0; y < block.height; ++y) {
        for (int x = 0; x < block.width; ++x) {
            const Cell& cell = block.at(x, y);
            const StepColours pair = ColoursOfCell(cell);
            const Colour diff = pair.first ^ pair.second;
            for (int parity = 0; parity < 2; ++parity) {
                const auto& bits = kMaskRowWords[LevelOf(cell.step)][parity];
                Colour* out = rows[parity].data() + x * kTileWidth;
                for (int c = 0; c < kTileWidth; ++c) out[c] = pair.first ^ (diff & bits[c]);
            }
        }
        for (int r = 0; r < kTileHeight; ++r)
            std::copy(rows[r % 2].begin(), rows[r % 2].end(), image.row(y * kTileHeight + r));
    }
    return image;
}

}  // namespace karvo
