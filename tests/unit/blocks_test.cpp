// Block work: the selection between two Cells, copy, cut, erase, flip, the floating block
// laid down, and each write as one undo step drawn from the Cells' own colours.
#include "engine/blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/render.h"
#include "engine/shading_state.h"
#include "test_support.h"

namespace karvo {
namespace {

// A Cell that only a foreign file holds: a Step outside 0..11 and colours outside the Palette.
constexpr Cell kForeign{-7, 0x123456, -1, 0x7FFFFFFF, static_cast<std::int32_t>(0x80000000u)};

// The Cells that differ between two pictures, row by row.
std::vector<CellPos> Differences(const Picture& a, const Picture& b) {
    std::vector<CellPos> cells;
    for (int y = 0; y < kPictureRows; ++y) {
        for (int x = 0; x < kPictureColumns; ++x) {
            if (!(a.at(x, y) == b.at(x, y))) cells.push_back({x, y});
        }
    }
    return cells;
}

struct Shading {
    std::unique_ptr<ShadingState> state = std::make_unique<ShadingState>();
    Picture& picture() { return state->picture; }

    // A busy picture with foreign Cells here and there, hidden ones included, drawn as a
    // load draws it; the history starts after it.
    static std::unique_ptr<Shading> Busy() {
        auto s = std::make_unique<Shading>();
        s->picture() = *test::FixedPicture();
        s->picture().at(3, 2) = kForeign;
        s->picture().at(79, 999) = kForeign;
        s->picture().at(80, 5) = Cell{1, 2, 3, 4, 5};
        s->picture().at(6, 1000) = Cell{6, 7, 8, 9, 10};
        RedrawPictureLater(s->picture(), s->state->canvas, s->state->preview);
        return s;
    }

    bool undo() { return redraw(state->history.undo(state->picture)); }
    bool redo() { return redraw(state->history.redo(state->picture)); }
    bool redraw(const std::vector<std::uint32_t>& written) {
        RedrawCellsLater(state->picture, state->canvas, state->preview, written);
        return !written.empty();
    }
    // The operation changed the picture from before to after as one undo step, which undo
    // and redo take back and forth, drawing what they touch.
    void expectOneStep(const Picture& before, std::size_t stepsBefore) {
        const Picture after = state->picture;
        // The Cell rows that changed, and one row on each side.
        int top = kVisibleRows, bottom = -1;
        for (const CellPos cell : Differences(before, after)) {
            top = std::min(top, cell.y);
            bottom = std::max(bottom, cell.y);
        }
        top = std::max(top - 1, 0);
        bottom = std::min(bottom + 1, kVisibleRows - 1);
        EXPECT_EQ(state->history.undoCount(), stepsBefore + 1);
        EXPECT_FALSE(state->history.stepOpen());
        EXPECT_TRUE(test::DrawnFromThePicture(*state, top, bottom));
        ASSERT_TRUE(undo());
        EXPECT_EQ(state->picture, before);
        EXPECT_TRUE(test::DrawnFromThePicture(*state, top, bottom));
        ASSERT_TRUE(redo());
        EXPECT_EQ(state->picture, after);
        EXPECT_TRUE(test::DrawnFromThePicture(*state, top, bottom));
    }
};

std::vector<CellPos> Sorted(std::vector<CellPos> cells) {
    std::sort(cells.begin(), cells.end(),
              [](CellPos a, CellPos b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    return cells;
}

// A block of width x height whose Cells all differ: Step n for the n-th, row by row, and
// colourA telling it apart from any picture Cell.
Block Numbered(int width, int height) {
    Block block(width, height);
    for (std::size_t i = 0; i < block.cells.size(); ++i) {
        const auto n = static_cast<std::int32_t>(i);
        block.cells[i] = Cell{n, 0x1000000 + n, test::C(15), test::C(7), -n};
    }
    return block;
}

TEST(SelectionBetween, BothCornersInAnyDirectionClampedToThePicture) {
    struct Case {
        CellPos press, pointer;
        CellSpan span;
        int width, height;
    };
    const Case cases[] = {
        {{5, 7}, {5, 7}, {5, 7, 5, 7}, 1, 1},              // one Cell
        {{2, 3}, {6, 9}, {2, 3, 6, 9}, 5, 7},              // down and right
        {{6, 9}, {2, 3}, {2, 3, 6, 9}, 5, 7},              // up and left
        {{2, 9}, {6, 3}, {2, 3, 6, 9}, 5, 7},              // up and right
        {{6, 3}, {2, 9}, {2, 3, 6, 9}, 5, 7},              // down and left
        {{0, 4}, {79, 4}, {0, 4, 79, 4}, 80, 1},           // one row
        {{9, 999}, {9, 0}, {9, 0, 9, 999}, 1, 1000},       // one column
        {{0, 0}, {79, 999}, {0, 0, 79, 999}, 80, 1000},    // all of it
        {{79, 999}, {79, 999}, {79, 999, 79, 999}, 1, 1},  // the last Cell
        {{-5, -1}, {100, 2000}, {0, 0, 79, 999}, 80, 1000},
        {{85, 10}, {70, 1003}, {70, 10, 79, 999}, 10, 990},
        {{80, 1000}, {80, 1000}, {79, 999, 79, 999}, 1, 1},  // hidden Cells are not selected
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.press.x << "," << c.press.y << " to " << c.pointer.x
                                        << "," << c.pointer.y);
        const CellSpan span = SelectionBetween(c.press, c.pointer);
        EXPECT_EQ(span.left, c.span.left);
        EXPECT_EQ(span.top, c.span.top);
        EXPECT_EQ(span.right, c.span.right);
        EXPECT_EQ(span.bottom, c.span.bottom);
        EXPECT_EQ(WidthOf(span), c.width);
        EXPECT_EQ(HeightOf(span), c.height);
        EXPECT_FALSE(IsEmpty(span));
        EXPECT_TRUE(Contains(span, CellUnderPointer(8 * c.press.x, 16 * c.press.y)));
        EXPECT_TRUE(Contains(span, CellUnderPointer(8 * c.pointer.x, 16 * c.pointer.y)));
    }
}

TEST(CopyBlock, KeepsAllFiveValuesRowByRowOfTheVisiblePart) {
    const auto s = Shading::Busy();
    const Picture& picture = s->picture();
    struct Case {
        CellSpan span;
        CellSpan visible;
    };
    const Case cases[] = {
        {{3, 2, 3, 2}, {3, 2, 3, 2}},               // the foreign Cell alone
        {{1, 1, 10, 4}, {1, 1, 10, 4}},             // around it
        {{75, 995, 85, 1005}, {75, 995, 79, 999}},  // over the hidden column and row
        {{-3, -3, 2, 0}, {0, 0, 2, 0}},
        {{0, 0, 79, 999}, {0, 0, 79, 999}},
    };
    for (const Case& c : cases) {
        const Block block = CopyBlock(picture, c.span);
        ASSERT_EQ(block.width, WidthOf(c.visible));
        ASSERT_EQ(block.height, HeightOf(c.visible));
        ASSERT_EQ(block.cells.size(), std::size_t(block.width) * std::size_t(block.height));
        for (int y = 0; y < block.height; ++y) {
            for (int x = 0; x < block.width; ++x) {
                EXPECT_EQ(block.cells[std::size_t(y * block.width + x)],
                          picture.at(c.visible.left + x, c.visible.top + y));
            }
        }
    }
    EXPECT_EQ(CopyBlock(picture, {3, 2, 3, 2}).cells[0], kForeign);
    // Nothing of the picture: an empty block.
    EXPECT_TRUE(CopyBlock(picture, {80, 0, 90, 10}).empty());
    EXPECT_TRUE(CopyBlock(picture, {5, 5, 4, 5}).empty());
}

TEST(Flipped, CellsMoveWholeAcrossOrDown) {
    struct Case {
        int width, height;
        FlipAxis axis;
        std::vector<std::int32_t> steps;  // the Steps of Numbered(width, height), flipped
    };
    const Case cases[] = {
        {3, 2, FlipAxis::LeftRight, {2, 1, 0, 5, 4, 3}},
        {3, 2, FlipAxis::TopBottom, {3, 4, 5, 0, 1, 2}},
        {1, 3, FlipAxis::LeftRight, {0, 1, 2}},
        {1, 3, FlipAxis::TopBottom, {2, 1, 0}},
        {4, 1, FlipAxis::LeftRight, {3, 2, 1, 0}},
        {1, 1, FlipAxis::TopBottom, {0}},
    };
    for (const Case& c : cases) {
        const Block block = Numbered(c.width, c.height);
        const Block flipped = Flipped(block, c.axis);
        ASSERT_EQ(flipped.width, c.width);
        ASSERT_EQ(flipped.height, c.height);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            // The whole Cell went along: its colours say which one it is.
            EXPECT_EQ(flipped.cells[i], block.cells[std::size_t(c.steps[i])]);
        }
        EXPECT_EQ(Flipped(flipped, c.axis), block);
    }
    EXPECT_TRUE(Flipped(Block{}, FlipAxis::LeftRight).empty());
}

TEST(EraseCells, AllFiveValuesZeroAsOneStep) {
    auto s = Shading::Busy();
    const Picture before = s->picture();
    const CellSpan span{70, 990, 79, 999};  // up to the hidden column and row, not into them
    const std::vector<CellPos> changed = EraseCells(*s->state, span).stored;
    EXPECT_EQ(Sorted(changed), Differences(before, s->picture()));
    Picture expected = before;
    for (int y = span.top; y <= span.bottom; ++y) {
        for (int x = span.left; x <= span.right; ++x) expected.at(x, y) = Cell{};
    }
    EXPECT_EQ(s->picture(), expected);
    s->expectOneStep(before, 0);

    // Erasing erased Cells changes nothing and makes no step.
    EXPECT_TRUE(EraseCells(*s->state, span).empty());
    EXPECT_EQ(s->state->history.undoCount(), 1u);
}

TEST(CutBlock, CopiesThenErasesAsOneStep) {
    auto s = Shading::Busy();
    const Picture before = s->picture();
    const CellSpan span{0, 0, 9, 4};
    const CutOutcome cut = CutBlock(*s->state, span);
    EXPECT_EQ(cut.block, CopyBlock(before, span));
    EXPECT_EQ(Sorted(cut.changed.stored), Differences(before, s->picture()));
    EXPECT_EQ(CopyBlock(s->picture(), span), Block(10, 5));
    s->expectOneStep(before, 0);
}

TEST(LayBlock, WhatFallsOutsideThePictureIsCutNothingWraps) {
    struct Case {
        CellPos topLeft;
        int written;  // Cells of the 4 x 3 block inside the picture
    };
    const Case cases[] = {
        {{10, 10}, 12}, {{-2, -1}, 4},  {{78, 998}, 4},          {{78, 0}, 6},
        {{0, 998}, 8},  {{-3, 500}, 3}, {{79, 999}, 1},          {{-4, 0}, 0},
        {{80, 5}, 0},   {{5, 1000}, 0}, {{-100000, -100000}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.topLeft.x << "," << c.topLeft.y);
        auto s = Shading::Busy();
        const Picture before = s->picture();
        const Block block = Numbered(4, 3);
        const std::vector<CellPos> changed = LayBlock(*s->state, block, c.topLeft).stored;
        // Where each block Cell lands, if in the visible picture; the rest as it was.
        Picture expected = before;
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x) {
                const int px = c.topLeft.x + x, py = c.topLeft.y + y;
                if (px >= 0 && px < kVisibleColumns && py >= 0 && py < kVisibleRows)
                    expected.at(px, py) = block.at(x, y);
            }
        }
        EXPECT_EQ(s->picture(), expected);
        EXPECT_EQ(changed.size(), std::size_t(c.written));
        EXPECT_EQ(Sorted(changed), Differences(before, s->picture()));
        if (c.written == 0) {
            EXPECT_EQ(s->state->history.undoCount(), 0u);
        } else {
            s->expectOneStep(before, 0);
        }
    }
}

TEST(FloatingBlock, AMoveIsOneStepAndTheFloatingBlockIsNotInThePicture) {
    struct Case {
        CellSpan selection;
        CellPos press, pointer;  // the drag of the floating block
    };
    const Case cases[] = {
        {{2, 2, 5, 4}, {3, 3}, {4, 3}},     // one Cell right: the block covers most of its place
        {{2, 2, 5, 4}, {3, 3}, {30, 200}},  // far from where it was
        {{0, 0, 3, 3}, {1, 1}, {0, 0}},     // hanging over the top-left corner
        {{70, 990, 79, 999}, {75, 995}, {79, 999}},  // over the bottom-right one
    };
    for (const Case& c : cases) {
        auto s = Shading::Busy();
        const Picture before = s->picture();
        FloatingBlock floating = LiftBlock(s->picture(), c.selection);
        const CellPos start = floating.position;
        floating.position = DraggedTo(start, c.press, c.pointer);
        // Floating, it is seen neither by the picture nor by the history.
        EXPECT_EQ(s->picture(), before);
        EXPECT_EQ(s->state->history.undoCount(), 0u);
        EXPECT_FALSE(s->state->history.stepOpen());

        const std::vector<CellPos> changed = LayFloating(*s->state, floating).stored;
        Picture expected = before;
        for (int y = c.selection.top; y <= c.selection.bottom; ++y) {
            for (int x = c.selection.left; x <= c.selection.right; ++x) expected.at(x, y) = Cell{};
        }
        const CellPos moved{c.pointer.x - c.press.x, c.pointer.y - c.press.y};
        for (int y = c.selection.top; y <= c.selection.bottom; ++y) {
            for (int x = c.selection.left; x <= c.selection.right; ++x) {
                const int px = x + moved.x, py = y + moved.y;
                if (px >= 0 && px < kVisibleColumns && py >= 0 && py < kVisibleRows)
                    expected.at(px, py) = before.at(x, y);
            }
        }
        EXPECT_EQ(s->picture(), expected);
        EXPECT_EQ(Sorted(changed), Differences(before, s->picture()));
        s->expectOneStep(before, 0);
    }
}

TEST(FloatingBlock, ACopyLeavesItsCellsAndADropLeavesEverything) {
    auto s = Shading::Busy();
    const Picture before = s->picture();
    const CellSpan selection{10, 10, 14, 12};
    FloatingBlock copy = LiftCopy(s->picture(), selection);
    EXPECT_FALSE(copy.liftedFrom);
    copy.position = DraggedTo(copy.position, {11, 11}, {13, 11});  // two Cells right
    LayFloating(*s->state, copy);
    EXPECT_EQ(CopyBlock(s->picture(), {10, 10, 11, 12}), CopyBlock(before, {10, 10, 11, 12}));
    EXPECT_EQ(CopyBlock(s->picture(), {12, 10, 16, 12}), CopyBlock(before, selection));
    s->expectOneStep(before, 0);

    // A lifted block laid where it was lifted from changes nothing: no step.
    const Picture now = s->picture();
    EXPECT_TRUE(LayFloating(*s->state, LiftBlock(s->picture(), selection)).empty());
    EXPECT_EQ(s->picture(), now);
    EXPECT_EQ(s->state->history.undoCount(), 1u);
}

TEST(FloatingBlock, KeptWholeOverTheEdgeSoAFlipBringsItsHiddenCellsIn) {
    auto s = Shading::Busy();
    const Block block = Numbered(4, 2);
    FloatingBlock floating{block, {-2, 0}, std::nullopt};
    EXPECT_EQ(WidthOf(LaidPart(floating)), 2);
    floating.block = Flipped(floating.block, FlipAxis::LeftRight);
    LayFloating(*s->state, floating);
    // Picture columns 0 and 1 hold the block's columns 1 and 0, hidden before the flip.
    EXPECT_EQ(s->picture().at(0, 0), block.at(1, 0));
    EXPECT_EQ(s->picture().at(1, 0), block.at(0, 0));
    EXPECT_EQ(s->picture().at(1, 1), block.at(0, 1));
}

TEST(FlipCells, TheSelectionFlippedInPlaceAsOneStep) {
    for (const FlipAxis axis : {FlipAxis::LeftRight, FlipAxis::TopBottom}) {
        auto s = Shading::Busy();
        const Picture before = s->picture();
        const CellSpan span{1, 1, 6, 3};  // the foreign Cell (3, 2) among them
        const std::vector<CellPos> changed = FlipCells(*s->state, span, axis).stored;
        for (int y = span.top; y <= span.bottom; ++y) {
            for (int x = span.left; x <= span.right; ++x) {
                const bool across = axis == FlipAxis::LeftRight;
                const int fromX = across ? span.left + span.right - x : x;
                const int fromY = across ? y : span.top + span.bottom - y;
                EXPECT_EQ(s->picture().at(x, y), before.at(fromX, fromY));
            }
        }
        EXPECT_EQ(Sorted(changed), Differences(before, s->picture()));
        EXPECT_EQ(CopyBlock(s->picture(), {0, 0, 79, 0}), CopyBlock(before, {0, 0, 79, 0}));
        s->expectOneStep(before, 0);
    }
}

TEST(EraseAll, EveryCellHiddenOnesIncludedAsOneStep) {
    auto s = Shading::Busy();
    const Picture before = s->picture();
    const std::vector<CellPos> changed = EraseAll(*s->state).stored;
    EXPECT_EQ(s->picture(), Picture());
    EXPECT_EQ(Sorted(changed), Differences(before, s->picture()));
    s->expectOneStep(before, 0);
}

TEST(BlockWrites, JoinAStepTheCallerHasOpen) {
    auto s = Shading::Busy();
    const Picture before = s->picture();
    s->state->history.beginStep();
    EraseCells(*s->state, {0, 0, 3, 3});
    LayBlock(*s->state, Numbered(2, 2), {40, 40});
    FlipCells(*s->state, {10, 10, 20, 20}, FlipAxis::TopBottom);
    EXPECT_TRUE(s->state->history.stepOpen());
    s->state->history.endStep(s->picture());
    s->expectOneStep(before, 0);
}

TEST(BlockImage, EachCellAsTheCanvasDrawsItFromItsOwnColours) {
    const auto s = Shading::Busy();
    const CellSpan span{0, 0, 9, 3};  // the foreign Cell (3, 2) among them
    const Block block = CopyBlock(s->picture(), span);
    const Image image = BlockImage(block);
    ASSERT_EQ(image.width(), 10 * kTileWidth);
    ASSERT_EQ(image.height(), 4 * kTileHeight);
    for (int y = 0; y < block.height; ++y) {
        for (int x = 0; x < block.width; ++x) {
            EXPECT_EQ(test::CellBlock(image, x, y),
                      test::CellBlock(s->state->canvas.drawn(0, 4 * kTileHeight - 1), span.left + x,
                                      span.top + y));
        }
    }
    EXPECT_EQ(BlockImage(Block{}).pixels().size(), 0u);
}

}  // namespace
}  // namespace karvo
