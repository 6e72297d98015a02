// Undo and redo: strokes and opens as steps, the Cells they put back and redraw, what makes
// no step, and the bound on what the history keeps.
#include "engine/history.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/shading_state.h"
#include "engine/tools.h"
#include "files/project_file.h"
#include "test_support.h"

namespace karvo {
namespace {

constexpr MouseButton L = MouseButton::Left;
constexpr MouseButton R = MouseButton::Right;

struct Shading {
    std::unique_ptr<ShadingState> state = std::make_unique<ShadingState>();
    Shading() {
        state->ramp = ReadRamp(kStartingSelection);
        BuildStepTiles(state->ramp, state->masks, state->stepStrip, state->tileTable);
    }
    // One stroke: every (button, Cell) in turn, between the press and the last release.
    void stroke(std::initializer_list<std::tuple<MouseButton, int, int>> moves,
                int tool = kLighten) {
        state->history.beginStep();
        for (const auto& [button, x, y] : moves) {
            ApplyAction(*state, state->ramp, button, tool, 8 * x, 16 * y);
        }
        state->history.endStep(state->picture);
    }
    bool undo() { return redraw(state->history.undo(state->picture)); }
    bool redo() { return redraw(state->history.redo(state->picture)); }
    // What a window does with the Cells undo or redo wrote; true when there were any.
    bool redraw(const std::vector<std::uint32_t>& written) {
        RedrawCellsLater(state->picture, state->canvas, state->preview, written);
        return !written.empty();
    }
    // An "open" as the window makes it: the file read, then the replacement as one step.
    FileOutcome open(const std::string& path) {
        auto loaded = std::make_unique<Picture>();
        const FileOutcome outcome = LoadProject(path, *loaded);
        if (outcome) state->history.replaceAsStep(state->picture, *loaded);
        return outcome;
    }
};

TEST(History, StrokesUndoAndRedoCellForCell) {
    Shading s;
    s.state->picture.at(80, 0) = Cell{4, 1, 2, 3, 4};  // a hidden Cell, never painted
    const auto start = EncodeProject(s.state->picture);
    // Both buttons, the same Cell many times, and Cells at the picture's edges.
    s.stroke({{L, 3, 4}, {L, 3, 4}, {L, 3, 4}, {R, 3, 4}, {L, 79, 999}, {L, 0, 0}});
    const auto afterFirst = EncodeProject(s.state->picture);
    EXPECT_EQ(s.state->picture.at(3, 4).step, 2);
    s.stroke({{L, 3, 4}, {R, 10, 10}, {L, 11, 10}});  // (10, 10) stays at Step 0
    const auto afterSecond = EncodeProject(s.state->picture);
    EXPECT_EQ(s.state->history.undoCount(), 2u);

    ASSERT_TRUE(s.undo());
    EXPECT_EQ(EncodeProject(s.state->picture), afterFirst);
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(EncodeProject(s.state->picture), start);
    EXPECT_FALSE(s.undo());  // where the history begins
    EXPECT_TRUE(test::DrawnFromThePicture(*s.state));
    ASSERT_TRUE(s.redo());
    ASSERT_TRUE(s.redo());
    EXPECT_EQ(EncodeProject(s.state->picture), afterSecond);
    EXPECT_FALSE(s.redo());
    EXPECT_TRUE(test::DrawnFromThePicture(*s.state));
}

TEST(History, AnOpenIsOneStepOfTheCellsItChangedHiddenOnesIncluded) {
    test::TempDir dir;
    const auto opened = test::FixedPicture();
    ASSERT_TRUE(SaveProject(dir.file("pic.ast"), *opened));
    Shading s;
    s.state->picture.at(80, 7) = Cell{9, 9, 9, 9, 9};
    s.state->picture.at(5, 1000) = Cell{-3, 1, 1, 1, 1};
    s.stroke({{L, 2, 2}});
    const Picture before = s.state->picture;
    ASSERT_TRUE(s.open(dir.file("pic.ast")));
    RedrawPictureLater(s.state->picture, s.state->canvas, s.state->preview);  // as the window
    EXPECT_EQ(s.state->picture, *opened);
    EXPECT_EQ(s.state->history.undoCount(), 2u);

    ASSERT_TRUE(s.undo());
    EXPECT_EQ(s.state->picture, before);
    EXPECT_TRUE(test::DrawnFromThePicture(*s.state));
    ASSERT_TRUE(s.redo());
    EXPECT_EQ(s.state->picture, *opened);

    // An open that changes a few Cells keeps a few Cells.
    const std::size_t bytes = s.state->history.bytes();
    auto nearly = std::make_unique<Picture>(*opened);
    nearly->at(1, 1).step ^= 1;
    nearly->at(80, 1000).colourD = 77;
    ASSERT_TRUE(SaveProject(dir.file("nearly.ast"), *nearly));
    ASSERT_TRUE(s.open(dir.file("nearly.ast")));
    EXPECT_LE(s.state->history.bytes() - bytes, 2 * 64u);
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(s.state->picture, *opened);
}

TEST(History, WhatChangesNoCellIsNoStep) {
    test::TempDir dir;
    Shading s;
    // Two Cells at Step 0 in the selectors' Ramp; lightening writes the Ramp too.
    s.stroke({{L, 4, 4}, {R, 4, 4}, {L, 7, 7}, {R, 7, 7}});
    s.stroke({{R, 4, 4}}, kPaint);     // the right button does not paint
    s.stroke({{R, 4, 4}, {R, 4, 4}});  // lighten's right button at Step 0
    s.stroke({{L, 7, 7}, {R, 7, 7}});  // up and back down in one stroke
    ASSERT_TRUE(SaveProject(dir.file("same.ast"), s.state->picture));
    ASSERT_TRUE(s.open(dir.file("same.ast")));
    EXPECT_EQ(s.state->history.undoCount(), 1u);
    // A failed open changes nothing either.
    EXPECT_FALSE(s.open(dir.file("missing.ast")));
    EXPECT_EQ(s.state->history.undoCount(), 1u);
    EXPECT_FALSE(s.state->history.stepOpen());
}

TEST(History, ANewStepDropsWhatCouldHaveBeenRedone) {
    Shading s;
    s.stroke({{L, 1, 1}});
    s.stroke({{L, 2, 2}});
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(s.state->history.redoCount(), 1u);
    s.stroke({{R, 9, 9}}, kPaint);  // no change: the redo stays
    EXPECT_EQ(s.state->history.redoCount(), 1u);
    s.stroke({{L, 3, 3}});
    EXPECT_EQ(s.state->history.redoCount(), 0u);
    EXPECT_FALSE(s.redo());
    EXPECT_EQ(s.state->picture.at(2, 2).step, 0);
    EXPECT_EQ(s.state->picture.at(3, 3).step, 1);
}

TEST(History, NothingIsUndoneWhileAStrokeIsBeingMade) {
    Shading s;
    s.stroke({{L, 1, 1}});
    s.state->history.beginStep();
    ApplyAction(*s.state, s.state->ramp, L, kLighten, 8 * 2, 16 * 2);
    EXPECT_FALSE(s.undo());
    EXPECT_FALSE(s.redo());
    EXPECT_EQ(s.state->picture.at(1, 1).step, 1);
    s.state->history.endStep(s.state->picture);
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(s.state->picture.at(2, 2).step, 0);
}

TEST(History, TheBoundDropsTheOldestStepsNeverTheNewest) {
    // Room for about three one-Cell steps.
    const std::size_t change = 44;  // a Cell's index and its two values
    auto state = std::make_unique<ShadingState>();
    state->history = History(3 * change + change / 2);
    Picture& picture = state->picture;
    for (int i = 1; i <= 5; ++i) {
        state->history.beginStep();
        state->history.record(static_cast<std::size_t>(i), picture.cells()[i]);
        picture.cells()[static_cast<std::size_t>(i)].step = i;
        state->history.endStep(picture);
    }
    EXPECT_EQ(state->history.undoCount(), 3u);
    EXPECT_LE(state->history.bytes(), 3 * change);
    while (!state->history.undo(picture).empty()) {
    }
    EXPECT_EQ(picture.cells()[1].step, 1);  // the two oldest cannot be undone any more
    EXPECT_EQ(picture.cells()[2].step, 2);
    EXPECT_EQ(picture.cells()[3].step, 0);

    // A step larger than the whole bound stays, alone.
    auto fresh = std::make_unique<ShadingState>();
    fresh->history = History(3 * change);
    for (std::size_t first : {std::size_t{0}, std::size_t{1}, std::size_t{100}}) {
        fresh->history.beginStep();
        const std::size_t count = first == 100 ? 100 : 1;
        for (std::size_t i = first; i < first + count; ++i) {
            fresh->history.record(i, fresh->picture.cells()[i]);
            fresh->picture.cells()[i].colourA = 5;
        }
        fresh->history.endStep(fresh->picture);
    }
    EXPECT_EQ(fresh->history.undoCount(), 1u);
    EXPECT_TRUE(!fresh->history.undo(fresh->picture).empty());
    EXPECT_EQ(fresh->picture.cells()[150].colourA, 0);
    EXPECT_EQ(fresh->picture.cells()[1].colourA, 5);
}

TEST(History, UndoRedrawsCellsFromTheirOwnColoursNotTheSelectors) {
    Shading s;
    // A Cell whose colours are not the selectors' Ramp, as an open brings them.
    const Cell foreign{6, static_cast<std::int32_t>(kPalette[1]),
                       static_cast<std::int32_t>(kPalette[14]), 0x123456, -1};
    s.state->picture.at(5, 5) = foreign;
    RedrawPictureLater(s.state->picture, s.state->canvas, s.state->preview);
    s.stroke({{L, 5, 5}, {L, 6, 5}});  // repainted with the selectors' Ramp
    ASSERT_NE(s.state->picture.at(5, 5), foreign);
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(s.state->picture.at(5, 5), foreign);
    EXPECT_TRUE(test::DrawnFromThePicture(*s.state));
    ASSERT_TRUE(s.redo());
    EXPECT_TRUE(test::DrawnFromThePicture(*s.state));
}

TEST(History, ABrushStrokeIsOneStepOfEveryCellItChanged) {
    Shading s;
    s.state->brush = {9, kLeftRight};
    const Picture before = s.state->picture;
    s.stroke({{L, 30, 10}, {L, 31, 10}, {L, 33, 12}, {R, 0, 999}});
    const Picture after = s.state->picture;
    ASSERT_NE(after, before);
    EXPECT_EQ(s.state->history.undoCount(), 1u);
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(s.state->picture, before);
    EXPECT_TRUE(test::DrawnFromThePicture(*s.state));
    ASSERT_TRUE(s.redo());
    EXPECT_EQ(s.state->picture, after);
    EXPECT_TRUE(test::DrawnFromThePicture(*s.state));
}

}  // namespace
}  // namespace karvo
