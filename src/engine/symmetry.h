// Symmetry: what one action does is done again mirrored across a vertical axis, a horizontal
// one, or both. The engine's brush, fill, lines and laid blocks take their copies from here.
#pragma once

#include <array>
#include <cstddef>

#include "model/cell_span.h"

namespace karvo {

enum class SymmetryMode { Off, LeftRight, TopBottom, FourFold };

// Each axis lies on the edge between two Cells: the vertical one between columns column - 1
// and column, the horizontal one between rows row - 1 and row. They start at the picture's
// middle; the window moves them by whole Cells.
struct Symmetry {
    static constexpr int kMiddleColumn = kVisibleColumns / 2;  // between columns 39 and 40
    SymmetryMode mode = SymmetryMode::Off;
    int column = kMiddleColumn;
    int row = kVisibleRows / 2;

    bool on() const { return mode != SymmetryMode::Off; }
    bool acrossColumns() const {
        return mode == SymmetryMode::LeftRight || mode == SymmetryMode::FourFold;
    }
    bool acrossRows() const {
        return mode == SymmetryMode::TopBottom || mode == SymmetryMode::FourFold;
    }
    int mirroredColumn(int x) const { return 2 * column - 1 - x; }
    int mirroredRow(int y) const { return 2 * row - 1 - y; }
    bool operator==(const Symmetry&) const = default;
};

// Left-right across the picture's middle, as `M` turns it on.
inline constexpr Symmetry kLeftRight{SymmetryMode::LeftRight};

// The readout's name of a mode: "left-right", "top-bottom", "four-fold"; empty when off.
inline const char* SymmetryName(SymmetryMode mode) {
    switch (mode) {
        case SymmetryMode::LeftRight:
            return "left-right";
        case SymmetryMode::TopBottom:
            return "top-bottom";
        case SymmetryMode::FourFold:
            return "four-fold";
        case SymmetryMode::Off:
            break;
    }
    return "";
}

// Shift+M's order: off, left-right, top-bottom, four-fold, and off again.
inline SymmetryMode NextSymmetry(SymmetryMode mode) {
    switch (mode) {
        case SymmetryMode::Off:
            return SymmetryMode::LeftRight;
        case SymmetryMode::LeftRight:
            return SymmetryMode::TopBottom;
        case SymmetryMode::TopBottom:
            return SymmetryMode::FourFold;
        case SymmetryMode::FourFold:
            break;
    }
    return SymmetryMode::Off;
}

// A Cell's mirror images, without the Cell itself: up to three, each once, those outside the
// visible picture left out (an axis moved off the middle reflects some Cells off the edge).
struct Mirrors {
    std::array<CellPos, 3> cells{};
    std::size_t count = 0;
    const CellPos* begin() const { return cells.data(); }
    const CellPos* end() const { return cells.data() + count; }
};

inline Mirrors MirrorsOf(const Symmetry& symmetry, CellPos cell) {
    Mirrors mirrors;
    const auto add = [&](CellPos image) {
        if (image == cell || !Contains(kWholePicture, image)) return;
        for (const CellPos& had : mirrors) {
            if (had == image) return;
        }
        mirrors.cells[mirrors.count++] = image;
    };
    const CellPos across{symmetry.mirroredColumn(cell.x), cell.y};
    const CellPos down{cell.x, symmetry.mirroredRow(cell.y)};
    if (symmetry.acrossColumns()) add(across);
    if (symmetry.acrossRows()) add(down);
    if (symmetry.mode == SymmetryMode::FourFold) add({across.x, down.y});
    return mirrors;
}

// A span's mirror images, the same way, unclipped: a block's copies keep their whole size.
struct MirroredSpans {
    std::array<CellSpan, 3> spans{};
    std::array<bool, 3> acrossColumns{}, acrossRows{};
    std::size_t count = 0;
};

inline MirroredSpans MirroredSpansOf(const Symmetry& symmetry, const CellSpan& span) {
    MirroredSpans out;
    const auto add = [&](bool columns, bool rows) {
        const CellSpan image{columns ? symmetry.mirroredColumn(span.right) : span.left,
                             rows ? symmetry.mirroredRow(span.bottom) : span.top,
                             columns ? symmetry.mirroredColumn(span.left) : span.right,
                             rows ? symmetry.mirroredRow(span.top) : span.bottom};
        out.spans[out.count] = image;
        out.acrossColumns[out.count] = columns;
        out.acrossRows[out.count] = rows;
        ++out.count;
    };
    if (symmetry.acrossColumns()) add(true, false);
    if (symmetry.acrossRows()) add(false, true);
    if (symmetry.mode == SymmetryMode::FourFold) add(true, true);
    return out;
}

}  // namespace karvo
