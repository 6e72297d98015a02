// The fill region of a Cell and the fill press.
#include "engine/fill.h"

#include <algorithm>
#include <cstdint>

#include "model/step.h"

namespace karvo {
namespace {

// Marks by Cell: reached from the seed, the reflection of one that was, or looked at and
// found to look otherwise.
constexpr std::uint8_t kReached = 1;
constexpr std::uint8_t kReflected = 2;
constexpr std::uint8_t kOtherLook = 4;

// What a Cell shows: its Step and its pair of colours, the second one only when shown.
struct Look {
    std::int32_t step;
    Colour first, second;
    bool operator==(const Look&) const = default;
};

Look LookOf(const Cell& cell) {
    const StepColours pair = ColoursOfCell(cell);
    return {cell.step, pair.first, LevelOf(cell.step) == 0 ? kBlack : pair.second};
}

}  // namespace

bool LooksTheSame(const Cell& a, const Cell& b) {
    return LookOf(a) == LookOf(b);
}

Region FillRegion(const Picture& picture, CellPos seed, const std::optional<CellSpan>& selection,
                  const Symmetry& symmetry) {
    Region region;
    const CellSpan area = ClipToPicture(selection.value_or(kWholePicture));
    if (!Contains(area, seed)) return region;

    // By visible Cell, y * 80 + x.
    std::vector<std::uint8_t> marks(std::size_t{kVisibleColumns} * kVisibleRows, 0);
    auto at = [](int x, int y) { return static_cast<std::size_t>(y * kVisibleColumns + x); };
    const Look look = LookOf(picture.at(seed.x, seed.y));
    // A Cell not yet reached that looks like the seed. One that looks otherwise is marked so,
    // and never compared again.
    auto joins = [&](int x, int y) {
        std::uint8_t& mark = marks[at(x, y)];
        if (mark) return false;
        const Cell& cell = picture.at(x, y);
        if (cell.step == look.step && LookOf(cell) == look) return true;
        mark = kOtherLook;
        return false;
    };
    // Row by row: a Cell taken from the pending list grows into the run of its row, which is
    // marked at once; the rows above and below get one pending Cell for each run they hold
    // under it.
    CellSpan& b = region.bounds;
    b = {seed.x, seed.y, seed.x, seed.y};
    std::vector<CellPos> pending{seed};
    std::size_t reached = 0;
    while (!pending.empty()) {
        const CellPos c = pending.back();
        pending.pop_back();
        if (!joins(c.x, c.y)) continue;
        int left = c.x, right = c.x;
        while (left > area.left && joins(left - 1, c.y)) --left;
        while (right < area.right && joins(right + 1, c.y)) ++right;
        std::fill(&marks[at(left, c.y)], &marks[at(right, c.y)] + 1, kReached);
        reached += static_cast<std::size_t>(right - left + 1);
        b = Joined(b, {left, c.y, right, c.y});
        for (const int y : {c.y - 1, c.y + 1}) {
            if (y < area.top || y > area.bottom) continue;
            for (int x = left; x <= right; ++x) {
                if (!joins(x, y)) continue;
                pending.push_back({x, y});
                while (x < right && joins(x + 1, y)) ++x;  // the rest of this run
            }
        }
    }
    if (symmetry.on()) {
        // Only reached Cells are reflected, so a reflection is never reflected back.
        const CellSpan reachedBounds = b;
        for (int y = reachedBounds.top; y <= reachedBounds.bottom; ++y) {
            for (int x = reachedBounds.left; x <= reachedBounds.right; ++x) {
                if (!(marks[at(x, y)] & kReached)) continue;
                for (const CellPos image : MirrorsOf(symmetry, {x, y})) {
                    marks[at(image.x, image.y)] |= kReflected;
                    b = Joined(b, {image.x, image.y, image.x, image.y});
                }
            }
        }
    }
    region.cells.reserve(symmetry.on() ? 2 * reached : reached);
    for (int y = b.top; y <= b.bottom; ++y) {
        for (int x = b.left; x <= b.right; ++x) {
            if (marks[at(x, y)] & (kReached | kReflected)) region.cells.push_back({x, y});
        }
    }
    return region;
}

std::vector<CellStep> FillSteps(const Picture& picture, const Region& region, MouseButton button,
                                int toolItem, int selectedStep) {
    std::vector<CellStep> steps;
    steps.reserve(region.cells.size());
    for (const CellPos cell : region.cells) {
        const std::optional<int> step =
            NewStep(button, toolItem, picture.at(cell.x, cell.y).step, selectedStep);
        if (step) steps.push_back({cell, *step});
    }
    return steps;
}

Written Fill(ShadingState& state, MouseButton button, int toolItem, CellPos seed,
             const std::optional<CellSpan>& selection, Drawing drawing) {
    const Region region = FillRegion(state.picture, seed, selection, state.brush.symmetry);
    return LaySteps(state, FillSteps(state.picture, region, button, toolItem, state.selectedStep),
                    drawing);
}

}  // namespace karvo
