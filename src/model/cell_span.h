// A Cell's place and rectangles of Cells, with the one clip to the visible picture that every
// tool and block operation uses.
#pragma once

#include <algorithm>

#include "model/cell.h"

namespace karvo {

struct CellPos {
    int x = 0;
    int y = 0;
    bool operator==(const CellPos&) const = default;
};

// Columns left..right and rows top..bottom, both corners included; one with left > right or
// top > bottom is empty.
struct CellSpan {
    int left, top, right, bottom;
    bool operator==(const CellSpan&) const = default;
};

// The visible 80 x 1000, and a span that holds no Cell.
constexpr CellSpan kWholePicture{0, 0, kVisibleColumns - 1, kVisibleRows - 1};
constexpr CellSpan kNoCells{0, 0, -1, -1};

constexpr int WidthOf(const CellSpan& span) {
    return span.right >= span.left ? span.right - span.left + 1 : 0;
}
constexpr int HeightOf(const CellSpan& span) {
    return span.bottom >= span.top ? span.bottom - span.top + 1 : 0;
}
constexpr bool IsEmpty(const CellSpan& span) {
    return WidthOf(span) == 0 || HeightOf(span) == 0;
}
constexpr bool Contains(const CellSpan& span, CellPos cell) {
    return cell.x >= span.left && cell.x <= span.right && cell.y >= span.top &&
           cell.y <= span.bottom;
}

// The Cells both spans hold; empty when they share none.
constexpr CellSpan Intersect(const CellSpan& a, const CellSpan& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// The part of a span inside the visible 80 x 1000; empty when none of it is.
constexpr CellSpan ClipToPicture(const CellSpan& span) {
    return Intersect(span, kWholePicture);
}

// The smallest span holding both; an empty one adds nothing.
constexpr CellSpan Joined(const CellSpan& a, const CellSpan& b) {
    if (IsEmpty(a)) return b;
    if (IsEmpty(b)) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

}  // namespace karvo
