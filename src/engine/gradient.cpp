// The Steps of a gradient, worked in integers: a Cell's place along the drag is a fraction
// whose numerator and denominator are whole, so the dither and the rounding never depend on
// floating-point ties.
#include "engine/gradient.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model/step.h"

namespace karvo {
namespace {

// The ordered dither: a Cell goes one Step further when its share of the way between two
// Steps exceeds (entry + 1/2) / 16.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Distances in Canvas pixels are 8 and 16 times the Cell differences; the common factor 8
// drops out of every ratio, which leaves rows weighing twice the columns.
constexpr std::int64_t kRowWeight = kTileHeight / kTileWidth;

std::int64_t Dot(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
    return ax * bx + kRowWeight * kRowWeight * ay * by;
}

// The whole Steps from the start and whether the Cell goes one further: the place is
// span * num / den for linear (num in 0..den), as for radial span * sqrt(num / den).
struct Offset {
    std::int64_t whole;
    bool further;
};

Offset LinearOffset(std::int64_t span, std::int64_t num, std::int64_t den, int threshold,
                    bool smooth) {
    const std::int64_t n = span * num;
    const std::int64_t whole = n / den, rem = n % den;
    // Smooth: rem / den > (2 threshold + 1) / 32. Nearest: rem / den >= 1 / 2.
    const bool further = smooth ? 32 * rem > (2 * threshold + 1) * den : 2 * rem >= den;
    return {whole, further};
}

Offset RadialOffset(std::int64_t span, std::int64_t num, std::int64_t den, int threshold,
                    bool smooth) {
    // whole is the largest k with k <= span * sqrt(num / den), that is k^2 den <= span^2 num;
    // the square root only guesses it.
    const std::int64_t target = span * span * num;
    auto fromSquare = [&](std::int64_t k) { return k * k * den; };
    auto whole = static_cast<std::int64_t>(
        static_cast<double>(span) * std::sqrt(static_cast<double>(num) / static_cast<double>(den)));
    while (whole > 0 && fromSquare(whole) > target) --whole;
    while (fromSquare(whole + 1) <= target) ++whole;
    // Smooth: place > whole + (2 threshold + 1) / 32. Nearest: place >= whole + 1 / 2.
    // Both sides are squared, being at least zero.
    const bool further = smooth ? fromSquare(32 * whole + 2 * threshold + 1) < 32 * 32 * target
                                : fromSquare(2 * whole + 1) <= 4 * target;
    return {whole, further};
}

}  // namespace

Region GradientArea(const Picture& picture, CellPos from,
                    const std::optional<CellSpan>& selection) {
    if (!selection) return FillRegion(picture, from, std::nullopt, Symmetry{});
    Region region;
    const CellSpan s = ClipToPicture(*selection);
    if (IsEmpty(s)) return region;
    region.bounds = s;
    region.cells.reserve(static_cast<std::size_t>(WidthOf(s)) *
                         static_cast<std::size_t>(HeightOf(s)));
    for (int y = s.top; y <= s.bottom; ++y) {
        for (int x = s.left; x <= s.right; ++x) region.cells.push_back({x, y});
    }
    return region;
}

int GradientStepAt(const GradientDrag& drag, CellPos cell) {
    const int start = ClampStep(drag.selectedStep);
    const int end = drag.button == MouseButton::Left ? kMaxStep : 0;
    const int direction = end >= start ? 1 : -1;
    const std::int64_t span = (end - start) * direction;
    const std::int64_t dx = drag.to.x - drag.from.x, dy = drag.to.y - drag.from.y;
    const std::int64_t ex = cell.x - drag.from.x, ey = cell.y - drag.from.y;
    const std::int64_t den = Dot(dx, dy, dx, dy);
    if (den == 0) return start;
    const int threshold = kBayer[cell.y & 3][cell.x & 3];
    Offset offset{};
    if (drag.shape == GradientShape::Linear) {
        const std::int64_t along = Dot(ex, ey, dx, dy);
        const std::int64_t num = along < 0 ? 0 : (along > den ? den : along);
        offset = LinearOffset(span, num, den, threshold, drag.smooth);
    } else {
        const std::int64_t distance = Dot(ex, ey, ex, ey);
        offset = RadialOffset(span, distance < den ? distance : den, den, threshold, drag.smooth);
    }
    return start + direction * static_cast<int>(offset.whole + (offset.further ? 1 : 0));
}

std::vector<CellStep> GradientSteps(std::span<const CellPos> area, const GradientDrag& drag) {
    std::vector<CellStep> steps;
    if (drag.from == drag.to) return steps;
    steps.reserve(area.size());
    for (const CellPos cell : area) steps.push_back({cell, GradientStepAt(drag, cell)});
    return steps;
}

}  // namespace karvo
