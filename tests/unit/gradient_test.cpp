// The gradient: Steps at Cells worked by hand, linear and radial, smoothed and not; its area;
// the dither against bands; and a gradient laid and undone.
#include "engine/gradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/history.h"
#include "model/step.h"
#include "shading_test_support.h"
#include "test_support.h"

namespace karvo {
namespace {

using test::C;
using test::StartedState;
constexpr MouseButton L = MouseButton::Left;
constexpr MouseButton R = MouseButton::Right;
constexpr GradientShape kLinear = GradientShape::Linear;
constexpr GradientShape kRadial = GradientShape::Radial;

// The dither's thresholds, by row (y & 3) and column (x & 3), are (entry + 1/2) / 16:
//   row 0:  0  8  2 10     row 1: 12  4 14  6
//   row 2:  3 11  1  9     row 3: 15  7 13  5
// A Cell goes one Step further when its place passes the threshold of its own square.
TEST(GradientStepAt, CellsWorkedByHand) {
    struct Case {
        const char* what;
        CellPos from, to;
        MouseButton button;
        int selected;
        GradientShape shape;
        CellPos cell;
        int smooth, nearest;  // the Step smoothed and not
    };
    const Case cases[] = {
        // Across: one Step a column from 0 at A to 11 at B, whatever the row.
        {"at A", {20, 5}, {31, 5}, L, 0, kLinear, {20, 5}, 0, 0},
        {"halfway", {20, 5}, {31, 5}, L, 0, kLinear, {25, 5}, 5, 5},
        {"another row", {20, 5}, {31, 5}, L, 0, kLinear, {25, 900}, 5, 5},
        {"at B", {20, 5}, {31, 5}, L, 0, kLinear, {31, 5}, 11, 11},
        {"beyond B", {20, 5}, {31, 5}, L, 0, kLinear, {79, 0}, 11, 11},
        {"before A", {20, 5}, {31, 5}, L, 0, kLinear, {3, 5}, 0, 0},
        {"right: to 0", {20, 5}, {31, 5}, R, 11, kLinear, {25, 5}, 6, 6},
        {"right at B", {20, 5}, {31, 5}, R, 11, kLinear, {31, 5}, 0, 0},
        {"right from 4", {20, 5}, {28, 5}, R, 4, kLinear, {22, 5}, 3, 3},
        {"left from 7", {0, 0}, {8, 0}, L, 7, kLinear, {2, 0}, 8, 8},
        {"left from 11 stays", {0, 0}, {8, 0}, L, 11, kLinear, {4, 0}, 11, 11},
        {"right from 0 stays", {0, 0}, {8, 0}, R, 0, kLinear, {4, 0}, 0, 0},
        {"selected out of range", {0, 0}, {8, 0}, L, 40, kLinear, {0, 0}, 11, 11},
        // Down over 22 rows: half a Step a row. Row 1 (place 0.5): further where the entry is
        // at most 7; row 3 (place 1.5) likewise.
        {"half, row 1, entry 12", {0, 0}, {0, 22}, L, 0, kLinear, {0, 1}, 0, 1},
        {"half, row 1, entry 4", {0, 0}, {0, 22}, L, 0, kLinear, {1, 1}, 1, 1},
        {"half, row 1, entry 14", {0, 0}, {0, 22}, L, 0, kLinear, {6, 1}, 0, 1},
        {"half, row 1, entry 6", {0, 0}, {0, 22}, L, 0, kLinear, {7, 1}, 1, 1},
        {"one and a half, entry 15", {0, 0}, {0, 22}, L, 0, kLinear, {0, 3}, 1, 2},
        {"one and a half, entry 7", {0, 0}, {0, 22}, L, 0, kLinear, {1, 3}, 2, 2},
        {"whole, row 2", {0, 0}, {0, 22}, L, 0, kLinear, {1, 2}, 1, 1},
        // Down over 44 rows: a quarter a row. A quarter goes further where the entry is at
        // most 3, a half at most 7, three quarters at most 11.
        {"quarter, entry 4", {0, 0}, {0, 44}, L, 0, kLinear, {1, 1}, 0, 0},
        {"half, entry 3", {0, 0}, {0, 44}, L, 0, kLinear, {0, 2}, 1, 1},
        {"half, entry 11", {0, 0}, {0, 44}, L, 0, kLinear, {1, 2}, 0, 1},
        {"three quarters, entry 15", {0, 0}, {0, 44}, L, 0, kLinear, {0, 3}, 0, 1},
        {"three quarters, entry 5", {0, 0}, {0, 44}, L, 0, kLinear, {3, 3}, 1, 1},
        // A to B is 16 pixels across and 16 down: 45 degrees on screen, so one column and
        // half a row count alike. (2, 0) and (0, 1) are both halfway: 5.5.
        {"45 on screen, across", {0, 0}, {2, 1}, L, 0, kLinear, {2, 0}, 6, 6},
        {"45 on screen, down", {0, 0}, {2, 1}, L, 0, kLinear, {0, 1}, 5, 6},
        {"a quarter of the way: 2.75", {0, 0}, {2, 1}, L, 0, kLinear, {1, 0}, 3, 3},
        // Radial, 11 rows (176 pixels) to B: one Step every 16 pixels from A, any direction.
        {"radial at A", {40, 500}, {40, 511}, L, 0, kRadial, {40, 500}, 0, 0},
        {"radial down", {40, 500}, {40, 511}, L, 0, kRadial, {40, 505}, 5, 5},
        {"radial up", {40, 500}, {40, 511}, L, 0, kRadial, {40, 495}, 5, 5},
        {"radial across: 10 columns", {40, 500}, {40, 511}, L, 0, kRadial, {50, 500}, 5, 5},
        {"radial 48 across, 64 down", {40, 500}, {40, 511}, L, 0, kRadial, {46, 504}, 5, 5},
        {"radial beyond B", {40, 500}, {40, 511}, L, 0, kRadial, {40, 520}, 11, 11},
        {"radial far", {40, 500}, {40, 511}, L, 0, kRadial, {79, 0}, 11, 11},
        {"radial right", {40, 500}, {40, 511}, R, 11, kRadial, {40, 505}, 6, 6},
        {"radial 8 pixels: 0.5", {0, 0}, {0, 11}, L, 0, kRadial, {1, 0}, 0, 1},
        {"radial 24 pixels: 1.5", {0, 0}, {0, 11}, L, 0, kRadial, {3, 0}, 1, 2},
        {"radial sqrt 320: 1.118", {0, 0}, {0, 11}, L, 0, kRadial, {1, 1}, 1, 1},
        {"radial sqrt 1280: 2.236", {0, 0}, {0, 11}, L, 0, kRadial, {2, 2}, 3, 2},
        {"radial sqrt 832: 1.803", {0, 0}, {0, 11}, L, 0, kRadial, {3, 1}, 2, 2},
        {"radial sqrt 1088: 2.061", {0, 0}, {0, 11}, L, 0, kRadial, {1, 2}, 2, 2},
        // A drag that ends where it began: the Step of A.
        {"no drag", {9, 9}, {9, 9}, L, 3, kLinear, {30, 30}, 3, 3},
        {"no drag, radial", {9, 9}, {9, 9}, R, 3, kRadial, {30, 30}, 3, 3},
    };
    for (const Case& c : cases) {
        GradientDrag drag{c.from, c.to, c.button, c.selected, c.shape, true};
        EXPECT_EQ(GradientStepAt(drag, c.cell), c.smooth) << c.what << ", smoothed";
        drag.smooth = false;
        EXPECT_EQ(GradientStepAt(drag, c.cell), c.nearest) << c.what << ", nearest";
    }
}

// Twelve Steps over 40 rows: each Cell at one of the two Steps nearest its place, and four
// rows together as light as their places, so no band shows.
TEST(GradientSteps, SmoothingBlendsNeighbouringSteps) {
    const GradientDrag drag{{0, 0}, {0, 39}, L, 0, kLinear, true};
    std::vector<CellPos> area;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < kVisibleColumns; ++x) area.push_back({x, y});
    }
    const std::vector<CellStep> smooth = GradientSteps(area, drag);
    GradientDrag plainDrag = drag;
    plainDrag.smooth = false;
    const std::vector<CellStep> nearest = GradientSteps(area, plainDrag);
    ASSERT_EQ(smooth.size(), area.size());
    ASSERT_EQ(nearest.size(), area.size());
    int mixedRows = 0;
    for (int group = 0; group < 10; ++group) {
        double sumSteps = 0, sumPlaces = 0;
        for (int y = 4 * group; y < 4 * group + 4; ++y) {
            const double place = 11.0 * y / 39.0;
            std::set<int> inRow, nearestInRow;
            for (int x = 0; x < kVisibleColumns; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * kVisibleColumns + x);
                EXPECT_EQ(smooth[i].cell, area[i]);
                const int step = smooth[i].step;
                EXPECT_TRUE(step == std::floor(place) || step == std::ceil(place)) << y;
                EXPECT_EQ(nearest[i].step, std::lround(place)) << y;
                inRow.insert(step);
                nearestInRow.insert(nearest[i].step);
                sumSteps += step;
                sumPlaces += place;
            }
            mixedRows += inRow.size() == 2;
            EXPECT_EQ(nearestInRow.size(), 1u);
        }
        EXPECT_NEAR(sumSteps / 320, sumPlaces / 320, 0.125) << "rows " << 4 * group;
    }
    EXPECT_GE(mixedRows, 20);  // most rows lie between two Steps, and show both
}

TEST(GradientArea, TheSelectionElseTheFillRegionOfA) {
    auto picture = std::make_unique<Picture>();
    for (int y = 0; y < kVisibleRows; ++y) picture->at(30, y) = Cell{6, 0, 0, 0, 0};
    // No selection: the region of A, not mirrored.
    const Region fill = GradientArea(*picture, {3, 3}, std::nullopt);
    EXPECT_EQ(fill.cells.size(), 30u * 1000u);
    EXPECT_EQ(fill.bounds.right, 29);
    // A selection, whatever the Cells in it, clipped to the picture.
    const Region selected = GradientArea(*picture, {3, 3}, CellSpan{25, 990, 90, 1200});
    EXPECT_EQ(selected.cells.size(), 55u * 10u);
    EXPECT_EQ(selected.cells.front(), (CellPos{25, 990}));
    EXPECT_EQ(selected.cells.back(), (CellPos{79, 999}));
    EXPECT_TRUE(GradientArea(*picture, {3, 3}, CellSpan{5, 5, 4, 9}).empty());
    // A drag that ends in its first Cell gives no Steps.
    EXPECT_TRUE(GradientSteps(fill.cells, {{3, 3}, {3, 3}, L, 0, kLinear, true}).empty());
}

// A gradient laid as one undo step: each Cell of the area takes the Step the preview showed,
// with the Ramp of the tiles; undone, the picture is as before.
TEST(GradientSteps, LaidAsOneStepAndUndone) {
    auto state = StartedState();
    for (int y = 0; y < kVisibleRows; ++y) state->picture.at(60, y) = Cell{2, C(1), 0, 0, 0};
    RedrawPictureLater(state->picture, state->canvas, state->preview);
    const Picture before = state->picture;
    const GradientDrag drag{{10, 100}, {30, 140}, L, 2, kRadial, true};
    const Region area = GradientArea(state->picture, drag.from, std::nullopt);
    const std::vector<CellStep> preview = GradientSteps(area.cells, drag);
    EXPECT_EQ(state->picture, before);  // a preview writes nothing
    const Written out = LaySteps(*state, preview);
    EXPECT_EQ(out.stored.size(), 60u * 1000u);
    EXPECT_EQ(out.bounds.right, 59);
    for (const auto& [cell, step] : preview) {
        ASSERT_EQ(state->picture.at(cell.x, cell.y), (Cell{step, C(0), C(8), C(7), C(15)}));
    }
    EXPECT_EQ(state->picture.at(60, 5), before.at(60, 5));
    EXPECT_TRUE(test::DrawnFromThePicture(*state));
    EXPECT_EQ(state->history.undoCount(), 1u);
    ASSERT_TRUE(test::Undo(*state));
    EXPECT_EQ(state->picture, before);
    EXPECT_TRUE(test::DrawnFromThePicture(*state));

    // A drag that ends where it began lays nothing and makes no step.
    const Written none =
        LaySteps(*state, GradientSteps(area.cells, {{10, 100}, {10, 100}, L, 2}), Drawing::Now);
    EXPECT_TRUE(none.stored.empty());
    EXPECT_EQ(state->history.undoCount(), 0u);

    // Drawn now, the same Cells and pixels as drawn later.
    auto now = StartedState();
    now->picture = before;
    RedrawPictureLater(now->picture, now->canvas, now->preview);
    LaySteps(*now, preview, Drawing::Now);
    LaySteps(*state, preview, Drawing::Later);
    EXPECT_EQ(now->picture, state->picture);
    EXPECT_TRUE(test::SameImage(now->canvas.image(), state->canvas.image()));
    EXPECT_TRUE(test::SameImage(now->preview, state->preview));
}

}  // namespace
}  // namespace karvo
