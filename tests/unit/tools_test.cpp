// The tool table, the coordinates texts, the Cell under the pointer and StoreCell.
#include "engine/tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "model/blend_colour.h"
#include "test_support.h"

namespace karvo {
namespace {

using test::C;
constexpr MouseButton L = MouseButton::Left;
constexpr MouseButton R = MouseButton::Right;

TEST(PickFromCell, SelectorItemsAndStepOfACell) {
    const std::array<int, 4> current = {3, 5, 7, 9};
    struct Case {
        Cell cell;
        Pick pick;
    };
    const Case cases[] = {
        {Cell{}, {{0, 0, 0, 0}, 0}},  // untouched: black four times, Step 0
        {Cell{7, C(1), C(14), C(6), C(15)}, {{1, 14, 6, 15}, 7}},
        {Cell{11, C(8), C(8), C(8), C(8)}, {{8, 8, 8, 8}, 11}},
        // Colours outside the Palette keep their selector's item.
        {Cell{2, 0x123456, C(2), -1, C(4) | 0x1000000}, {{3, 2, 7, 9}, 2}},
        // Steps of foreign files: the nearer of 0 and 11.
        {Cell{-1, C(1), C(2), C(3), C(4)}, {{1, 2, 3, 4}, 0}},
        {Cell{12, C(1), C(2), C(3), C(4)}, {{1, 2, 3, 4}, 11}},
        {Cell{INT32_MAX, C(1), C(2), C(3), C(4)}, {{1, 2, 3, 4}, 11}},
        {Cell{INT32_MIN, C(1), C(2), C(3), C(4)}, {{1, 2, 3, 4}, 0}},
    };
    for (const Case& c : cases) {
        const Pick pick = PickFromCell(c.cell, current);
        EXPECT_EQ(pick.selectorItems, c.pick.selectorItems) << "step " << c.cell.step;
        EXPECT_EQ(pick.step, c.pick.step) << "step " << c.cell.step;
    }
}

TEST(NewStep, ToolTable) {
    struct Case {
        MouseButton button;
        int tool;
        int current;
        std::optional<int> expected;
    };
    const int sel = 7;
    const Case cases[] = {
        {L, kLighten, 0, 1},
        {L, kLighten, 11, 11},
        {L, kLighten, 40, 11},
        {R, kLighten, 5, 4},
        {R, kLighten, 0, 0},
        {R, kLighten, -9, 0},
        {L, kDarken, 5, 4},
        {L, kDarken, 0, 0},
        {R, kDarken, 5, 6},
        {R, kDarken, 11, 11},
        {L, kPaint, 3, sel},
        {L, kPaint, 7, sel},
        {R, kPaint, 3, std::nullopt},
        {L, 3, 3, std::nullopt},
        {R, -1, 3, std::nullopt},
        // Values only a foreign file holds stay clear of overflow.
        {L, kLighten, INT32_MAX, 11},
        {R, kLighten, INT32_MIN, 0},
        {L, kLighten, -9, -8},  // StoreCell brings this into range
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NewStep(c.button, c.tool, c.current, sel), c.expected)
            << (c.button == L ? "left" : "right") << " tool " << c.tool << " at " << c.current;
    }
}

TEST(CellUnderPointer, DividesAndClamps) {
    struct Case {
        int px, py;
        CellPos cell;
    };
    const Case cases[] = {{639, 15999, {79, 999}}, {7, 15, {0, 0}},      {8, 16, {1, 1}},
                          {-1, 16001, {0, 999}},   {-100, -100, {0, 0}}, {5000, 3, {79, 0}}};
    for (const Case& c : cases)
        EXPECT_EQ(CellUnderPointer(c.px, c.py), c.cell) << c.px << "," << c.py;
}

TEST(CoordinatesText, LeftIsPaddedOverTwoLinesRightIsPlain) {
    EXPECT_EQ(CoordinatesText(L, {12, 345}), "0012\r0345");
    EXPECT_EQ(CoordinatesText(L, {0, 0}), "0000\r0000");
    EXPECT_EQ(CoordinatesText(L, {79, 999}), "0079\r0999");
    EXPECT_EQ(CoordinatesText(R, {12, 345}), "12 345");
    EXPECT_EQ(CoordinatesText(R, {0, 7}), "0 7");
}

// A state with the starting tiles built, like the program right after start-up.
std::unique_ptr<ShadingState> StartedState() {
    auto state = std::make_unique<ShadingState>();
    state->ramp = ReadRamp(kStartingSelection);
    BuildStepTiles(state->ramp, state->masks, state->stepStrip, state->tileTable);
    return state;
}

TEST(StoreCell, WritesTheCellItsBlockAndItsPreviewPixels) {
    auto state = StartedState();
    const Ramp& ramp = state->ramp;
    ShadingState before = *state;
    StoreCell(state->picture, state->canvas, state->preview, state->tileTable, ramp, 3, 2, 11);
    EXPECT_EQ(state->picture.at(3, 2), (Cell{11, 0x000000, 0x575757, 0xABABAB, 0xFFFFFF}));
    EXPECT_EQ(test::CellBlock(state->canvas.image(), 3, 2), state->tileTable.tiles[11]);
    EXPECT_EQ(state->preview.pixel(3, 4), PackColour(231, 231, 231));
    EXPECT_EQ(state->preview.pixel(3, 5), PackColour(231, 231, 231));
    // Nothing else moved.
    state->picture.at(3, 2) = Cell{};
    EXPECT_EQ(state->picture, before.picture);
    int changed = 0;
    const Image::Pixels& after = state->canvas.image().pixels();
    const Image::Pixels& old = before.canvas.image().pixels();
    for (std::size_t i = 0; i < after.size(); ++i) changed += after[i] != old[i];
    EXPECT_EQ(changed, 128);  // the block, and no pixel outside it
}

TEST(StoreCell, OutOfRangeStepIsClampedAndPreviewUsesTheSelectorsRamp) {
    auto state = StartedState();
    const Ramp selectors = ReadRamp({4, 4, 4, 4});  // differs from the table's on purpose
    StoreCell(state->picture, state->canvas, state->preview, state->tileTable, selectors, 0, 0, -8);
    EXPECT_EQ(state->picture.at(0, 0).step, 0);
    StoreCell(state->picture, state->canvas, state->preview, state->tileTable, selectors, 1, 0, 99);
    EXPECT_EQ(state->picture.at(1, 0).step, 11);
    EXPECT_EQ(state->picture.at(1, 0).colourD, 0xFFFFFF);  // the table's Ramp is stored
    EXPECT_EQ(state->preview.pixel(1, 0), BlendColour(kPalette[4], kPalette[4], 3));
}

TEST(ApplyAction, LighteningAtElevenStillTakesTheCurrentRamp) {
    auto state = StartedState();
    state->picture.at(5, 5) = Cell{11, 1, 2, 3, 4};  // stored under an older Ramp
    const ActionOutcome out = ApplyAction(*state, state->ramp, L, kLighten, 5 * 8 + 3, 5 * 16);
    EXPECT_EQ(out.coordinatesText, "0005\r0005");
    ASSERT_EQ(out.stored.size(), 1u);
    EXPECT_EQ(state->picture.at(5, 5), (Cell{11, 0x000000, 0x575757, 0xABABAB, 0xFFFFFF}));
}

TEST(ApplyAction, RightButtonWithPaintChangesOnlyTheLabel) {
    auto state = StartedState();
    state->selectedStep = 6;
    const Picture before = state->picture;
    const Image canvasBefore = state->canvas.image();
    const ActionOutcome out = ApplyAction(*state, state->ramp, R, kPaint, 100, 200);
    EXPECT_EQ(out.coordinatesText, "12 12");
    EXPECT_TRUE(out.stored.empty());
    EXPECT_EQ(state->picture, before);
    EXPECT_EQ(state->canvas.image(), canvasBefore);
}

TEST(ApplyAction, BothButtonsInOneMove) {
    // Left then right on the same Cell, as one pointer move with both buttons held does.
    struct Case {
        int tool, start, end;
    };
    const Case cases[] = {{kLighten, 0, 0}, {kLighten, 10, 10}, {kLighten, 11, 10}, {kDarken, 0, 1},
                          {kDarken, 5, 5},  {kDarken, 11, 11},  {kPaint, 2, 9}};
    for (const Case& c : cases) {
        auto state = StartedState();
        state->selectedStep = 9;
        state->picture.at(0, 0).step = c.start;
        ApplyAction(*state, state->ramp, L, c.tool, 0, 0);
        const ActionOutcome out = ApplyAction(*state, state->ramp, R, c.tool, 0, 0);
        EXPECT_EQ(state->picture.at(0, 0).step, c.end) << "tool " << c.tool << " from " << c.start;
        EXPECT_EQ(out.coordinatesText, "0 0");
    }
}

TEST(BrushCells, SquaresClippedAndMirroredEachCellOnce) {
    struct Case {
        const char* what;
        CellPos centre;
        Brush brush;
        int left, right;  // the columns covered (one span; the mirror as a second below)
        int top, bottom;
        int mirrorLeft = -1, mirrorRight = -1;
    };
    const Case cases[] = {
        {"size 1 as ever", {10, 10}, {1, Symmetry{}}, 10, 10, 10, 10},
        {"3 in the middle", {20, 500}, {3, Symmetry{}}, 19, 21, 499, 501},
        {"9 in the middle", {20, 500}, {9, Symmetry{}}, 16, 24, 496, 504},
        {"9 at the top left", {0, 0}, {9, Symmetry{}}, 0, 4, 0, 4},
        {"9 at the bottom right", {79, 999}, {9, Symmetry{}}, 75, 79, 995, 999},
        {"9 at the top edge", {40, 1}, {9, Symmetry{}}, 36, 44, 0, 5},
        {"9 at the left edge", {2, 300}, {9, Symmetry{}}, 0, 6, 296, 304},
        {"9 at the bottom left", {0, 999}, {9, Symmetry{}}, 0, 4, 995, 999},
        {"9 at the top right", {78, 0}, {9, Symmetry{}}, 74, 79, 0, 4},
        {"mirror of one Cell", {10, 5}, {1, kLeftRight}, 10, 10, 5, 5, 69, 69},
        {"mirror at the edges", {0, 5}, {1, kLeftRight}, 0, 0, 5, 5, 79, 79},
        {"mirror of the middle Cell", {39, 5}, {1, kLeftRight}, 39, 39, 5, 5, 40, 40},
        {"3 over columns 39 and 40", {39, 5}, {3, kLeftRight}, 38, 41, 4, 6},
        {"9 mirrored across the middle", {40, 5}, {9, kLeftRight}, 35, 44, 1, 9},
        {"9 mirrored at the left edge", {1, 5}, {9, kLeftRight}, 0, 5, 1, 9, 74, 79},
    };
    for (const Case& c : cases) {
        std::set<std::pair<int, int>> expected;
        for (int y = c.top; y <= c.bottom; ++y) {
            for (int x = c.left; x <= c.right; ++x) expected.insert({x, y});
            for (int x = c.mirrorLeft; x >= 0 && x <= c.mirrorRight; ++x) expected.insert({x, y});
        }
        const std::vector<CellPos> cells = BrushCells(c.centre, c.brush);
        std::set<std::pair<int, int>> got;
        for (const CellPos p : cells) got.insert({p.x, p.y});
        EXPECT_EQ(got, expected) << c.what;
        EXPECT_EQ(cells.size(), got.size()) << c.what << ": a Cell twice";
    }
}

// The round brush of each size: the Cells whose centres lie within half its width, in Canvas
// pixels, of the centre Cell's (8 x 16 a Cell), so it is as high as it is wide on screen;
// given as each row's reach to either side of the centre column, from the top row.
TEST(BrushCells, TheRoundBrushOfEachSize) {
    struct Case {
        int size;
        std::vector<int> reach;  // rows from -(n / 2) down to n / 2
    };
    const Case cases[] = {
        {1, {0}},              // the Cell alone
        {3, {1}},              // 24 x 16 pixels: one row
        {5, {1, 2, 1}},        // 40 x 48
        {7, {2, 3, 2}},        // 56 x 48
        {9, {2, 4, 4, 4, 2}},  // 72 x 80
    };
    for (const Case& c : cases) {
        const CellPos centre{40, 500};
        Brush brush{c.size, Symmetry{}, true};
        std::set<std::pair<int, int>> expected;
        const int half = static_cast<int>(c.reach.size()) / 2;
        for (int i = 0; i < static_cast<int>(c.reach.size()); ++i) {
            const int reach = c.reach[static_cast<std::size_t>(i)];
            for (int dx = -reach; dx <= reach; ++dx) expected.insert({40 + dx, 500 - half + i});
        }
        std::set<std::pair<int, int>> got;
        for (const CellPos p : BrushCells(centre, brush)) got.insert({p.x, p.y});
        EXPECT_EQ(got, expected) << "size " << c.size;
        // Never wider than the square of the same size, and as round on screen as Cells allow.
        const CellSpan square = BrushSquare(centre, c.size);
        for (const auto& [x, y] : got) EXPECT_TRUE(Contains(square, {x, y})) << c.size;
        const int height = static_cast<int>(c.reach.size()) * 16;
        EXPECT_LE(std::abs(height - c.size * 8), 16) << "size " << c.size;

        // At the corner it is clipped, and under four-fold symmetry each image is there once.
        brush.symmetry = {SymmetryMode::FourFold};
        const std::vector<CellPos> corner = BrushCells({0, 0}, brush);
        std::set<std::pair<int, int>> cornerSet;
        for (const CellPos p : corner) cornerSet.insert({p.x, p.y});
        EXPECT_EQ(corner.size(), cornerSet.size()) << "size " << c.size << ": a Cell twice";
        for (const auto& [x, y] : expected) {
            const int cx = x - 40, cy = y - 500;
            if (cx < 0 || cy < 0) continue;
            for (const auto& cell : {std::pair{cx, cy}, std::pair{79 - cx, cy},
                                     std::pair{cx, 999 - cy}, std::pair{79 - cx, 999 - cy}}) {
                EXPECT_TRUE(cornerSet.contains(cell))
                    << c.size << ": " << cell.first << "," << cell.second;
            }
        }
        EXPECT_EQ(cornerSet.size(),
                  4 * (got.size() -
                       std::count_if(got.begin(), got.end(),
                                     [](const auto& p) { return p.first < 40 || p.second < 500; })))
            << c.size;
    }
}

// Each Cell of a brush event changes as one event of the smallest brush on it would: once.
TEST(ApplyAction, ABrushChangesEveryCellItCoversAsOneCellEvents) {
    for (const int tool : {kLighten, kDarken, kPaint}) {
        for (const MouseButton button : {L, R}) {
            auto brushed = StartedState();
            std::uint32_t seed = 7;
            for (Cell& cell : brushed->picture.cells()) {
                seed = seed * 1103515245u + 12345u;
                cell.step = static_cast<std::int32_t>((seed >> 16) % 12);
            }
            brushed->selectedStep = 4;
            auto single = std::make_unique<ShadingState>(*brushed);
            brushed->brush = {9, kLeftRight};
            const ActionOutcome out =
                ApplyAction(*brushed, brushed->ramp, button, tool, 8 * 38 + 2, 16 * 3 + 5);
            EXPECT_EQ(out.coordinatesText, CoordinatesText(button, {38, 3}));
            for (const CellPos p : BrushCells({38, 3}, {9, kLeftRight})) {
                ApplyAction(*single, single->ramp, button, tool, 8 * p.x, 16 * p.y);
            }
            EXPECT_EQ(brushed->picture, single->picture) << "tool " << tool;
            EXPECT_TRUE(test::SameImage(brushed->canvas.image(), single->canvas.image()))
                << "tool " << tool;
            EXPECT_EQ(out.stored.size(), tool == kPaint && button == R ? 0u : 12u * 8u);
        }
    }
}

// Every write goes through one writer: a few Cells drawn now, many left for their rows to be
// drawn when shown, either way one undo step that draws as the picture does.
TEST(CellWriter, DrawsByCountAndRecordsOneStep) {
    const int most = static_cast<int>(kMostCellsDrawnNow);
    struct Case {
        int cells;  // row by row from (0, 0)
        Drawing drawing;
        bool drawnNow;
    };
    const Case cases[] = {{1, Drawing::BySize, true},
                          {most, Drawing::BySize, true},
                          {most + 1, Drawing::BySize, false},
                          {5, Drawing::Later, false},
                          {5000, Drawing::Now, true}};
    for (const Case& c : cases) {
        auto state = StartedState();
        CellWriter writer(*state, {.drawing = c.drawing});
        for (int i = 0; i < c.cells; ++i) writer.putStep({i % 80, i / 80}, 7);
        const Written out = writer.finish();
        EXPECT_EQ(out.drawnNow, c.drawnNow) << c.cells;
        EXPECT_EQ(out.stored.size(), static_cast<std::size_t>(c.cells));
        EXPECT_EQ(out.bounds, (CellSpan{0, 0, std::min(c.cells, 80) - 1, (c.cells - 1) / 80}));
        EXPECT_TRUE(test::DrawnFromThePicture(*state)) << c.cells;
        EXPECT_EQ(state->history.undoCount(), 1u);
    }
    // A Cell written with the values it holds is no write; an event's writer outside a
    // stroke records nothing.
    auto state = StartedState();
    CellWriter same(*state);
    same.put({3, 3}, Cell{});
    EXPECT_TRUE(same.finish().empty());
    CellWriter event(*state, {.ownStep = false});
    event.put({3, 3}, Cell{4, 1, 2, 3, 4});
    EXPECT_EQ(event.finish().stored, (std::vector<CellPos>{{3, 3}}));
    EXPECT_EQ(state->history.undoCount(), 0u);
}

}  // namespace
}  // namespace karvo
