// Strokes: the straight line between Cells, the brush swept along it once a Cell for each
// button, the smallest brush as it always was, Shift lines, and a stroke as one undo step.
#include "engine/stroke.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>

#include "engine/history.h"
#include "shading_test_support.h"
#include "test_support.h"

namespace karvo {
namespace {

using test::PixelX;
using test::PixelY;
using test::StartedState;
constexpr MouseButton L = MouseButton::Left;
constexpr MouseButton R = MouseButton::Right;
using CellSet = std::set<std::pair<int, int>>;

// The Cells whose Step differs between two pictures, and a check that each of them moved by
// exactly `by` Steps.
CellSet ChangedBy(const Picture& before, const Picture& after, int by) {
    CellSet changed;
    for (int y = 0; y < kVisibleRows; ++y) {
        for (int x = 0; x < kVisibleColumns; ++x) {
            const int delta = after.at(x, y).step - before.at(x, y).step;
            if (delta == 0) continue;
            changed.insert({x, y});
            EXPECT_EQ(delta, by) << "Cell " << x << "," << y;
        }
    }
    return changed;
}

// The squares of side `size` centred on each Cell of a straight path that runs across, down or
// at 45 degrees, clipped; with mirror, their reflections too.
CellSet SquaresAlong(CellPos from, CellPos to, int size, bool mirror) {
    const int dx = to.x - from.x, dy = to.y - from.y;
    EXPECT_TRUE(dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy)) << "not a simple path";
    const int length = std::max(std::abs(dx), std::abs(dy));
    const int sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
    const int half = size / 2;
    CellSet cells;
    for (int k = 0; k <= length; ++k) {
        for (int y = from.y + k * sy - half; y <= from.y + k * sy + half; ++y) {
            for (int x = from.x + k * sx - half; x <= from.x + k * sx + half; ++x) {
                if (x < 0 || x >= kVisibleColumns || y < 0 || y >= kVisibleRows) continue;
                cells.insert({x, y});
                if (mirror) cells.insert({kVisibleColumns - 1 - x, y});
            }
        }
    }
    return cells;
}

TEST(LineCells, EveryCellOnceAndNearTheTrueLine) {
    const std::pair<CellPos, CellPos> lines[] = {
        {{5, 5}, {5, 5}},    {{0, 0}, {79, 0}},  {{79, 3}, {0, 3}},    {{7, 0}, {7, 999}},
        {{7, 999}, {7, 0}},  {{0, 0}, {40, 40}}, {{40, 40}, {0, 0}},   {{0, 999}, {79, 920}},
        {{3, 4}, {17, 9}},   {{17, 9}, {3, 4}},  {{10, 10}, {12, 90}}, {{60, 2}, {1, 700}},
        {{79, 0}, {0, 999}},
    };
    for (const auto& [from, to] : lines) {
        const std::vector<CellPos> cells = LineCells(from, to);
        const int dx = to.x - from.x, dy = to.y - from.y;
        const std::string what = std::to_string(from.x) + "," + std::to_string(from.y) + " to " +
                                 std::to_string(to.x) + "," + std::to_string(to.y);
        ASSERT_FALSE(cells.empty()) << what;
        EXPECT_EQ(cells.front(), from) << what;
        EXPECT_EQ(cells.back(), to) << what;
        // One Cell for each step along the longer axis: no gap, nothing twice.
        EXPECT_EQ(cells.size(), static_cast<std::size_t>(std::max(std::abs(dx), std::abs(dy))) + 1)
            << what;
        const bool across = std::abs(dx) >= std::abs(dy);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const CellPos c = cells[i];
            if (i > 0) {
                EXPECT_LE(std::abs(c.x - cells[i - 1].x), 1) << what;
                EXPECT_LE(std::abs(c.y - cells[i - 1].y), 1) << what;
            }
            // Off the true line by at most half a Cell across the shorter axis.
            if (dx == 0 && dy == 0) continue;
            const double off = across ? c.y - (from.y + double(dy) * (c.x - from.x) / dx)
                                      : c.x - (from.x + double(dx) * (c.y - from.y) / dy);
            EXPECT_LE(std::abs(off), 0.5) << what << " at " << i;
        }
    }
}

// The pointer goes straight from the middle of one Cell to the middle of another in `events`
// evenly spaced events, the press included: slowly (many events a Cell) or quickly (Cells
// jumped between events).
struct Sweep {
    const char* what;
    Brush brush;
    CellPos from, to;
    int events;
};
const Sweep kSweeps[] = {
    {"slow across, 3", {3, Symmetry{}}, {10, 500}, {30, 500}, 400},
    {"fast across, 3", {3, Symmetry{}}, {10, 500}, {70, 500}, 4},
    {"fast across, 9", {9, Symmetry{}}, {0, 500}, {79, 500}, 2},
    {"slow down, 5", {5, Symmetry{}}, {40, 100}, {40, 130}, 700},
    {"fast down, 7", {7, Symmetry{}}, {40, 100}, {40, 900}, 3},
    {"fast up, 7", {7, Symmetry{}}, {40, 900}, {40, 100}, 3},
    {"slow diagonal, 3", {3, Symmetry{}}, {10, 10}, {40, 40}, 500},
    {"fast diagonal, 9", {9, Symmetry{}}, {10, 10}, {40, 40}, 4},
    {"fast diagonal up, 5", {5, Symmetry{}}, {60, 990}, {5, 935}, 3},
    {"diagonal at the corner, 9", {9, Symmetry{}}, {2, 2}, {0, 0}, 6},
    {"slow across, 1 mirrored", {1, kLeftRight}, {20, 600}, {50, 600}, 300},
    {"fast across the middle, 3 mirrored", {3, kLeftRight}, {20, 600}, {60, 600}, 3},
    {"fast diagonal, 9 mirrored", {9, kLeftRight}, {30, 300}, {70, 340}, 3},
};

// The events of a sweep: press, then moves; what each changed.
std::size_t RunSweep(ShadingState& state, Stroke& stroke, const Sweep& sweep, MouseButton button,
                     int tool) {
    const int x0 = PixelX(sweep.from.x), y0 = PixelY(sweep.from.y);
    const int x1 = PixelX(sweep.to.x), y1 = PixelY(sweep.to.y);
    std::size_t stored = 0;
    for (int i = 0; i < sweep.events; ++i) {
        const int d = std::max(sweep.events - 1, 1);
        const int px = x0 + (x1 - x0) * i / d, py = y0 + (y1 - y0) * i / d;
        const ActionOutcome out = i == 0 ? stroke.press(state, state.ramp, button, tool, px, py)
                                         : stroke.move(state, state.ramp, button, tool, px, py);
        EXPECT_EQ(out.coordinatesText, CoordinatesText(button, CellUnderPointer(px, py)));
        stored += out.stored.size();
    }
    stroke.end(state);
    return stored;
}

TEST(Stroke, ASweepChangesEveryCellOfItsPathOnceHoweverFast) {
    auto state = StartedState();
    state->selectedStep = 9;
    Stroke stroke;  // one for all: each stroke starts with nothing touched
    for (const Sweep& sweep : kSweeps) {
        const CellSet path =
            SquaresAlong(sweep.from, sweep.to, sweep.brush.size, sweep.brush.symmetry.on());
        // Lighten: up one Step; darken's right button likewise; paint: the Step laid, once.
        struct Tool {
            MouseButton button;
            int item;
            int start, end;
        };
        state->brush = sweep.brush;
        for (const Tool tool : {Tool{L, kLighten, 0, 1}, Tool{R, kDarken, 4, 5},
                                Tool{R, kLighten, 6, 5}, Tool{L, kPaint, 2, 9}}) {
            auto before = std::make_unique<Picture>();
            for (Cell& cell : before->cells()) cell.step = tool.start;
            test::Restart(*state, *before);
            const std::size_t stored = RunSweep(*state, stroke, sweep, tool.button, tool.item);
            EXPECT_EQ(ChangedBy(*before, state->picture, tool.end - tool.start), path)
                << sweep.what << ", tool " << tool.item;
            EXPECT_EQ(stored, path.size()) << sweep.what << ": a Cell stored twice";
        }
        EXPECT_TRUE(test::DrawnFromThePicture(*state));
    }
}

// The smallest brush unmirrored does what ApplyAction does: once more every event, nothing
// between the Cells of two events.
TEST(Stroke, TheSmallestBrushIsAsItWas) {
    auto start = std::make_unique<Picture>();
    std::uint32_t seed = 99;
    for (Cell& cell : start->cells()) {
        seed = seed * 1103515245u + 12345u;
        cell.step = static_cast<std::int32_t>((seed >> 16) % 12);
    }
    auto swept = StartedState(), plain = StartedState();
    for (const Sweep& sweep : kSweeps) {
        for (const MouseButton button : {L, R}) {
            test::Restart(*swept, *start);
            test::Restart(*plain, *start);
            Stroke stroke;
            RunSweep(*swept, stroke, sweep, button, kLighten);
            const int x0 = PixelX(sweep.from.x), y0 = PixelY(sweep.from.y);
            const int x1 = PixelX(sweep.to.x), y1 = PixelY(sweep.to.y);
            for (int i = 0; i < sweep.events; ++i) {
                const int d = std::max(sweep.events - 1, 1);
                ApplyAction(*plain, plain->ramp, button, kLighten, x0 + (x1 - x0) * i / d,
                            y0 + (y1 - y0) * i / d);
            }
            EXPECT_EQ(swept->picture, plain->picture) << sweep.what;
            // The Canvas rows the stroke went over.
            const int top = std::min(sweep.from.y, sweep.to.y) * kTileHeight;
            const int bottom = (std::max(sweep.from.y, sweep.to.y) + 1) * kTileHeight - 1;
            const Image& a = swept->canvas.drawn(top, bottom);
            const Image& b = plain->canvas.drawn(top, bottom);
            EXPECT_TRUE(std::equal(a.row(top), a.row(bottom) + kCanvasWidth, b.row(top)))
                << sweep.what;
        }
    }
    // Eleven moves inside one Cell raise it to the top, as ever.
    auto state = StartedState();
    Stroke stroke;
    stroke.press(*state, state->ramp, L, kLighten, 3, 3);
    for (int i = 0; i < 11; ++i) stroke.move(*state, state->ramp, L, kLighten, 4 + i % 3, 5);
    stroke.end(*state);
    EXPECT_EQ(state->picture.at(0, 0).step, 11);
}

TEST(Stroke, BothButtonsEachChangeACellOnceLeftFirst) {
    auto state = StartedState();
    state->brush = {3, Symmetry{}};
    for (Cell& cell : state->picture.cells()) cell.step = 5;
    Stroke stroke;
    // Left from (10, 10) to (20, 10); the right pressed there, and both held back to (15, 10).
    stroke.press(*state, state->ramp, L, kLighten, PixelX(10), PixelY(10));
    stroke.move(*state, state->ramp, L, kLighten, PixelX(20), PixelY(10));
    stroke.press(*state, state->ramp, R, kLighten, PixelX(20), PixelY(10));
    for (int x = 19; x >= 15; --x) {
        stroke.move(*state, state->ramp, L, kLighten, PixelX(x), PixelY(10));
        stroke.move(*state, state->ramp, R, kLighten, PixelX(x), PixelY(10));
    }
    stroke.end(*state);
    // The left raised columns 9..21 once, going back raised nothing more; the right took
    // columns 14..21 down once.
    for (int y = 8; y <= 12; ++y) {
        for (int x = 7; x <= 23; ++x) {
            const bool brushed = y >= 9 && y <= 11 && x >= 9 && x <= 21;
            const int expected = !brushed ? 5 : (x >= 14 ? 5 : 6);
            EXPECT_EQ(state->picture.at(x, y).step, expected) << x << "," << y;
        }
    }
}

TEST(Stroke, APressAfterLettingGoDoesNotSweepFromWhereTheButtonWas) {
    auto state = StartedState();
    state->brush = {3, Symmetry{}};
    Stroke stroke;
    stroke.press(*state, state->ramp, L, kLighten, PixelX(10), PixelY(10));
    stroke.press(*state, state->ramp, R, kDarken, PixelX(10), PixelY(10));  // held meanwhile
    // The left let go and pressed again at (50, 10), the right still held: the same stroke.
    stroke.press(*state, state->ramp, L, kLighten, PixelX(50), PixelY(10));
    stroke.move(*state, state->ramp, L, kLighten, PixelX(50), PixelY(10));
    stroke.end(*state);
    EXPECT_EQ(state->picture.at(30, 10).step, 0);
    EXPECT_EQ(state->picture.at(50, 10).step, 1);  // once, though pressed and moved over
    EXPECT_EQ(state->picture.at(10, 10).step, 2);  // the left, then darken's right button
    EXPECT_EQ(state->history.undoCount(), 1u);
}

// A Shift press: the brush along the line from where the last stroke ended, every size, each
// Cell once; across, down and at 45 degrees, mirrored or not.
TEST(Stroke, LinesWithEveryBrush) {
    const std::pair<CellPos, CellPos> lines[] = {
        {{5, 400}, {70, 400}}, {{70, 400}, {5, 400}}, {{33, 2}, {33, 997}},
        {{10, 10}, {60, 60}},  {{60, 500}, {0, 560}}, {{0, 0}, {0, 0}},
    };
    auto state = StartedState();
    for (const auto& [from, to] : lines) {
        for (const bool mirror : {false, true}) {
            for (int size = Brush::kSmallest; size <= Brush::kLargest; size += 2) {
                test::Restart(*state, Picture{});
                state->brush = {size, mirror ? kLeftRight : Symmetry{}};
                Stroke stroke;
                // The stroke that the line starts from, with the smallest brush at `from`.
                const Brush brush = state->brush;
                state->brush = {1, Symmetry{}};
                stroke.press(*state, state->ramp, L, kPaint, PixelX(from.x), PixelY(from.y));
                stroke.end(*state);
                ASSERT_EQ(stroke.lineStart(), from);
                const Picture before = state->picture;
                state->brush = brush;
                const ActionOutcome out =
                    stroke.line(*state, state->ramp, L, kLighten, PixelX(to.x), PixelY(to.y));
                stroke.end(*state);
                const CellSet expected = SquaresAlong(from, to, size, mirror);
                EXPECT_EQ(ChangedBy(before, state->picture, 1), expected)
                    << from.x << "," << from.y << " size " << size << " mirror " << mirror;
                EXPECT_EQ(out.stored.size(), expected.size());
                EXPECT_EQ(stroke.lineStart(), to);  // the next line goes on from here
            }
        }
    }
}

TEST(Stroke, ALineWithoutAStrokeBeforeIsAPress) {
    auto state = StartedState();
    state->brush = {3, Symmetry{}};
    Stroke stroke;
    EXPECT_FALSE(stroke.lineStart());
    stroke.line(*state, state->ramp, L, kLighten, PixelX(40), PixelY(40));
    stroke.end(*state);
    EXPECT_EQ(ChangedBy(Picture{}, state->picture, 1), SquaresAlong({40, 40}, {40, 40}, 3, false));
    // After an open, likewise.
    stroke.forgetLineStart();
    const Picture before = state->picture;
    stroke.line(*state, state->ramp, L, kLighten, PixelX(10), PixelY(40));
    stroke.end(*state);
    EXPECT_EQ(ChangedBy(before, state->picture, 1), SquaresAlong({10, 40}, {10, 40}, 3, false));
}

TEST(Stroke, AStrokeIsOneStepOfUndo) {
    auto state = StartedState();
    state->picture.at(80, 3) = Cell{7, 1, 2, 3, 4};  // hidden, never painted
    const Picture start = state->picture;
    Stroke stroke;
    state->brush = {9, kLeftRight};
    stroke.press(*state, state->ramp, L, kLighten, PixelX(5), PixelY(3));
    stroke.move(*state, state->ramp, L, kLighten, PixelX(70), PixelY(60));
    stroke.move(*state, state->ramp, R, kLighten, PixelX(70), PixelY(60));
    stroke.end(*state);
    const Picture afterFirst = state->picture;
    stroke.line(*state, state->ramp, L, kPaint, PixelX(20), PixelY(900));
    stroke.end(*state);
    EXPECT_EQ(state->history.undoCount(), 2u);
    ASSERT_TRUE(test::Undo(*state));
    EXPECT_EQ(state->picture, afterFirst);
    ASSERT_TRUE(test::Undo(*state));
    EXPECT_EQ(state->picture, start);
    EXPECT_TRUE(test::DrawnFromThePicture(*state));
    // A new stroke after undo starts with nothing touched.
    stroke.press(*state, state->ramp, L, kLighten, PixelX(5), PixelY(3));
    stroke.end(*state);
    EXPECT_EQ(state->picture.at(5, 3).step, 1);
}

}  // namespace
}  // namespace karvo
