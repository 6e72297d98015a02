// The fill: which Cells look the same, the region (a ring, through Ramps that show alike,
// bounded by a selection, mirrored), the tool once on each Cell, and the fill undone.
#include "engine/fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "engine/history.h"
#include "shading_test_support.h"
#include "test_support.h"

namespace karvo {
namespace {

using test::C;
using test::StartedState;
constexpr MouseButton L = MouseButton::Left;
constexpr MouseButton R = MouseButton::Right;
using CellSet = std::set<std::pair<int, int>>;

CellSet SetOf(const Region& region) {
    CellSet cells;
    for (const CellPos c : region.cells) cells.insert({c.x, c.y});
    EXPECT_EQ(cells.size(), region.cells.size()) << "a Cell twice";
    return cells;
}

CellSet Rectangle(int left, int top, int right, int bottom) {
    CellSet cells;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) cells.insert({x, y});
    }
    return cells;
}

CellSet Union(CellSet a, const CellSet& b) {
    a.insert(b.begin(), b.end());
    return a;
}

void Set(Picture& picture, int left, int top, int right, int bottom, const Cell& cell) {
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) picture.at(x, y) = cell;
    }
}

TEST(LooksTheSame, StepAndTheColoursItShows) {
    const Cell base{5, C(1), C(2), C(3), C(4)};  // Segment 1 shows B and C
    struct Case {
        const char* what;
        Cell a, b;
        bool same;
    };
    const Case cases[] = {
        {"itself", base, base, true},
        {"another Step", base, {6, C(1), C(2), C(3), C(4)}, false},
        {"A and D are not shown", base, {5, C(9), C(2), C(3), C(12)}, true},
        {"B, its first colour", base, {5, C(1), C(10), C(3), C(4)}, false},
        {"C, its second colour", base, {5, C(1), C(2), C(11), C(4)}, false},
        {"Level 0 shows only its first", {4, 0, C(2), C(3), 0}, {4, C(7), C(2), C(15), C(7)}, true},
        {"Level 0, another first", {4, 0, C(2), C(3), 0}, {4, 0, C(6), C(3), 0}, false},
        {"Step 0 shows only A", {0, C(8), 1, 2, 3}, {0, C(8), 4, 5, 6}, true},
        {"Step 11 shows C and D", {11, 1, 2, C(7), C(15)}, {11, 3, 4, C(7), C(15)}, true},
        {"Step 11, another D", {11, 1, 2, C(7), C(15)}, {11, 1, 2, C(7), C(14)}, false},
        {"a foreign Step shows D", {12, 1, 2, 3, C(5)}, {12, 6, 7, 8, C(5)}, true},
        {"a foreign Step, another D", {12, 1, 2, 3, C(5)}, {12, 1, 2, 3, C(6)}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LooksTheSame(c.a, c.b), c.same) << c.what;
        EXPECT_EQ(LooksTheSame(c.b, c.a), c.same) << c.what << ", turned round";
    }
}

TEST(FillRegion, ARingItsInsideAndItsOutside) {
    auto picture = std::make_unique<Picture>();
    const Cell ring{5, C(0), C(8), C(7), C(15)};
    Set(*picture, 10, 10, 20, 20, ring);
    Set(*picture, 11, 11, 19, 19, Cell{});
    const CellSet inside = Rectangle(11, 11, 19, 19);
    const CellSet band = [&] {
        CellSet cells = Rectangle(10, 10, 20, 20);
        for (const auto& c : inside) cells.erase(c);
        return cells;
    }();

    const Region in = FillRegion(*picture, {15, 12}, std::nullopt, Symmetry{});
    EXPECT_EQ(SetOf(in), inside);
    EXPECT_EQ(in.bounds.left, 11);
    EXPECT_EQ(in.bounds.bottom, 19);
    EXPECT_EQ(SetOf(FillRegion(*picture, {20, 17}, std::nullopt, Symmetry{})), band);
    const Region out = FillRegion(*picture, {79, 999}, std::nullopt, Symmetry{});
    EXPECT_EQ(out.cells.size(), 80u * 1000u - 121u);
    EXPECT_FALSE(SetOf(out).contains({15, 15}));
    EXPECT_EQ(out.bounds.left, 0);
    EXPECT_EQ(out.bounds.right, 79);
    // Row by row, left to right.
    EXPECT_TRUE(std::is_sorted(out.cells.begin(), out.cells.end(), [](CellPos a, CellPos b) {
        return std::pair(a.y, a.x) < std::pair(b.y, b.x);
    }));

    // Without its corners the ring is four sides that touch only at corners: each is a region
    // of its own, and the inside stays shut in.
    for (const auto& [x, y] : {std::pair(10, 10), {20, 10}, {10, 20}, {20, 20}})
        picture->at(x, y) = Cell{};
    EXPECT_EQ(SetOf(FillRegion(*picture, {14, 10}, std::nullopt, Symmetry{})),
              Rectangle(11, 10, 19, 10));
    EXPECT_EQ(SetOf(FillRegion(*picture, {11, 11}, std::nullopt, Symmetry{})), inside);
}

// A band of sky at Step 8 (Level 0: only colour C shows) split by a column at Step 9, with
// Cells stored under other Ramps.
TEST(FillRegion, ThroughCellsOfOtherRampsThatShowTheSame) {
    auto picture = std::make_unique<Picture>();
    const Cell sky{8, C(0), C(8), C(7), C(15)};
    Set(*picture, 0, 100, 79, 109, sky);
    Set(*picture, 30, 105, 39, 105, Cell{8, C(1), C(2), C(7), C(4)});   // A, B, D differ
    Set(*picture, 50, 100, 50, 109, Cell{9, C(0), C(8), C(7), C(15)});  // a shade: a wall
    picture->at(50, 107) = Cell{8, C(0), C(8), C(6), C(15)};            // shows brown: a wall
    const CellSet left = Rectangle(0, 100, 49, 109);
    EXPECT_EQ(SetOf(FillRegion(*picture, {10, 100}, std::nullopt, Symmetry{})), left);
    EXPECT_EQ(SetOf(FillRegion(*picture, {35, 105}, std::nullopt, Symmetry{})), left);

    // A Cell of the wall that shows the sky's colour opens it.
    picture->at(50, 108) = Cell{8, C(9), C(9), C(7), C(9)};
    const CellSet both = Union(Union(left, Rectangle(51, 100, 79, 109)), {{50, 108}});
    EXPECT_EQ(SetOf(FillRegion(*picture, {10, 100}, std::nullopt, Symmetry{})), both);

    // A shaded region follows its second colour too: of the wall at Step 9 (C and D shown),
    // a Cell with A and B changed joins, one with D changed does not.
    picture->at(50, 101) = Cell{9, C(5), C(5), C(7), C(15)};
    picture->at(50, 103) = Cell{9, C(0), C(8), C(7), C(14)};
    EXPECT_EQ(SetOf(FillRegion(*picture, {50, 100}, std::nullopt, Symmetry{})),
              Rectangle(50, 100, 50, 102));
}

TEST(FillRegion, BoundedByTheSelection) {
    auto picture = std::make_unique<Picture>();
    struct Case {
        const char* what;
        CellSpan selection;
        CellPos seed;
        CellSet region;
    };
    const Case cases[] = {
        {"inside", {5, 5, 14, 9}, {7, 7}, Rectangle(5, 5, 14, 9)},
        {"a corner", {5, 5, 14, 9}, {14, 9}, Rectangle(5, 5, 14, 9)},
        {"one Cell", {3, 3, 3, 3}, {3, 3}, {{3, 3}}},
        {"seed outside", {5, 5, 14, 9}, {15, 9}, {}},
        {"off the picture, clipped", {-5, -5, 3, 2}, {0, 0}, Rectangle(0, 0, 3, 2)},
        {"past the bottom right", {70, 990, 200, 2000}, {79, 999}, Rectangle(70, 990, 79, 999)},
        {"turned inside out", {9, 9, 5, 5}, {7, 7}, {}},
    };
    for (const Case& c : cases) {
        const Region region = FillRegion(*picture, c.seed, c.selection, Symmetry{});
        EXPECT_EQ(SetOf(region), c.region) << c.what;
        EXPECT_EQ(region.empty(), c.region.empty()) << c.what;
    }
    // Within the selection the region still stops where the look changes.
    Set(*picture, 8, 0, 8, 999, Cell{2, 0, 0, 0, 0});
    EXPECT_EQ(SetOf(FillRegion(*picture, {6, 6}, CellSpan{5, 5, 14, 9}, Symmetry{})),
              Rectangle(5, 5, 7, 9));
}

TEST(FillRegion, MirroredEachCellOnce) {
    auto picture = std::make_unique<Picture>();
    const Cell wall{3, 0, 0, 0, 0};
    Set(*picture, 20, 0, 20, 999, wall);
    // Left of the wall: its reflection is the right edge.
    const Region left = FillRegion(*picture, {5, 5}, std::nullopt, kLeftRight);
    EXPECT_EQ(SetOf(left), Union(Rectangle(0, 0, 19, 999), Rectangle(60, 0, 79, 999)));
    EXPECT_EQ(left.bounds.left, 0);
    EXPECT_EQ(left.bounds.right, 79);

    // Across the middle: the region is its own reflection.
    Set(*picture, 30, 0, 30, 999, wall);
    Set(*picture, 49, 0, 49, 999, wall);
    const Region middle = FillRegion(*picture, {40, 0}, std::nullopt, kLeftRight);
    EXPECT_EQ(SetOf(middle), Rectangle(31, 0, 48, 999));
    EXPECT_EQ(middle.cells.size(), 18u * 1000u);

    // The reflection is covered wherever it lies, whatever the Cells there look like.
    Set(*picture, 1, 10, 5, 14, wall);
    Set(*picture, 2, 11, 4, 13, Cell{});
    const Region small = FillRegion(*picture, {3, 12}, std::nullopt, kLeftRight);
    EXPECT_EQ(SetOf(small), Union(Rectangle(2, 11, 4, 13), Rectangle(75, 11, 77, 13)));
    EXPECT_EQ(small.bounds.left, 2);
    EXPECT_EQ(small.bounds.right, 77);
    EXPECT_EQ(small.bounds.top, 11);
}

// Random pictures of two looks make regions of every shape (combs, holes, spirals): the
// region is what a plain search over the 4 neighbours of each Cell finds.
TEST(FillRegion, AsAPlainSearchFindsItOnRandomPictures) {
    auto picture = std::make_unique<Picture>();
    std::uint32_t seed = 2027;
    for (const int percent : {30, 45, 60}) {
        for (Cell& cell : picture->cells()) {
            seed = seed * 1103515245u + 12345u;
            cell.step = static_cast<int>((seed >> 16) % 100) < percent ? 9 : 0;
        }
        for (const CellPos start : {CellPos{0, 0}, CellPos{40, 500}, CellPos{79, 999}}) {
            for (const std::optional<CellSpan> selection :
                 {std::optional<CellSpan>(), std::optional(CellSpan{10, 200, 69, 799})}) {
                CellSet expected;
                const CellSpan area = selection.value_or(CellSpan{0, 0, 79, 999});
                std::vector<CellPos> todo;
                if (start.x >= area.left && start.x <= area.right && start.y >= area.top &&
                    start.y <= area.bottom) {
                    todo.push_back(start);
                    expected.insert({start.x, start.y});
                }
                while (!todo.empty()) {
                    const CellPos c = todo.back();
                    todo.pop_back();
                    for (const CellPos n : {CellPos{c.x - 1, c.y}, CellPos{c.x + 1, c.y},
                                            CellPos{c.x, c.y - 1}, CellPos{c.x, c.y + 1}}) {
                        if (n.x < area.left || n.x > area.right || n.y < area.top ||
                            n.y > area.bottom || expected.contains({n.x, n.y}) ||
                            !LooksTheSame(picture->at(n.x, n.y), picture->at(start.x, start.y)))
                            continue;
                        expected.insert({n.x, n.y});
                        todo.push_back(n);
                    }
                }
                EXPECT_EQ(SetOf(FillRegion(*picture, start, selection, Symmetry{})), expected)
                    << percent << "% at " << start.x << "," << start.y;
            }
        }
    }
}

// Lightening a whole sky raises it one Step, as one undo step, its Canvas rows drawn when
// shown; the hidden column and row are left alone.
TEST(Fill, LighteningTheWholeSkyRaisesItOnceAndUndoes) {
    auto state = StartedState();
    for (Cell& cell : state->picture.cells()) cell = Cell{3, C(0), C(8), C(7), C(15)};
    RedrawPictureLater(state->picture, state->canvas, state->preview);
    const Picture before = state->picture;
    const Written out = Fill(*state, L, kLighten, {40, 500}, std::nullopt);
    EXPECT_EQ(out.stored.size(), 80u * 1000u);
    EXPECT_EQ(out.bounds.left, 0);
    EXPECT_EQ(out.bounds.top, 0);
    EXPECT_EQ(out.bounds.right, 79);
    EXPECT_EQ(out.bounds.bottom, 999);
    for (int y = 0; y < kPictureRows; ++y) {
        for (int x = 0; x < kPictureColumns; ++x) {
            const bool hidden = x == kVisibleColumns || y == kVisibleRows;
            ASSERT_EQ(state->picture.at(x, y).step, hidden ? 3 : 4) << x << "," << y;
        }
    }
    EXPECT_TRUE(test::DrawnFromThePicture(*state));
    EXPECT_EQ(state->history.undoCount(), 1u);
    ASSERT_TRUE(test::Undo(*state));
    EXPECT_EQ(state->picture, before);
    EXPECT_TRUE(test::DrawnFromThePicture(*state));
}

// Both variants write the same Cells and, once drawn, the same pixels; each Cell of a
// mirrored region changes once, as the tool would change it alone.
TEST(Fill, NowAndLaterAgreeOnEveryTool) {
    auto before = std::make_unique<Picture>();
    std::uint32_t seed = 5;
    for (Cell& cell : before->cells()) {
        seed = seed * 1103515245u + 12345u;
        cell.step = (seed >> 16) % 5 == 0 ? 7 : 0;  // a sky with holes
    }
    before->at(0, 0).step = 0;
    const CellSpan selection{0, 0, 50, 600};
    const Region region = FillRegion(*before, {0, 0}, selection, kLeftRight);
    std::vector<bool> inRegion(before->cells().size());
    for (const CellPos c : region.cells) inRegion[c.y * kPictureColumns + c.x] = true;
    auto now = StartedState(), later = StartedState();
    for (ShadingState* state : {now.get(), later.get()}) {
        state->selectedStep = 10;
        state->brush = {1, kLeftRight};
    }
    for (const int tool : {kLighten, kDarken, kPaint}) {
        for (const MouseButton button : {L, R}) {
            test::Restart(*now, *before);
            test::Restart(*later, *before);
            const Written a = Fill(*now, button, tool, {0, 0}, selection, Drawing::Now);
            const Written b = Fill(*later, button, tool, {0, 0}, selection, Drawing::Later);
            EXPECT_EQ(a.stored, b.stored);
            EXPECT_EQ(now->picture, later->picture);
            EXPECT_TRUE(test::SameImage(now->canvas.image(), later->canvas.image()));
            EXPECT_TRUE(test::SameImage(now->preview, later->preview));
            const bool acts = NewStep(button, tool, 0, 10).has_value();
            EXPECT_EQ(a.stored.size(), acts ? region.cells.size() : 0u);
            for (std::size_t i = 0; i < before->cells().size(); ++i) {
                const Cell& old = before->cells()[i];
                const int expected =
                    acts && inRegion[i] ? *NewStep(button, tool, old.step, 10) : old.step;
                ASSERT_EQ(now->picture.cells()[i].step, expected) << "Cell " << i;
            }
            EXPECT_EQ(now->history.undoCount(), acts ? 1u : 0u);
        }
    }
}

TEST(Fill, AFillInsideAStrokeJoinsItsStep) {
    auto state = StartedState();
    state->history.beginStep();
    ApplyAction(*state, state->ramp, L, kLighten, 0, 0);
    Fill(*state, L, kLighten, {10, 10}, CellSpan{5, 5, 20, 20});
    EXPECT_TRUE(state->history.stepOpen());
    state->history.endStep(state->picture);
    EXPECT_EQ(state->history.undoCount(), 1u);
    ASSERT_TRUE(test::Undo(*state));
    EXPECT_EQ(state->picture, Picture{});
}

}  // namespace
}  // namespace karvo
