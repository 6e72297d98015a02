// The four ShadeMasks (one per Level) and the StepMarker arrow, as the rows of pixels they
// are. '#' marks white in a mask (the second colour) and silver in the marker.
#pragma once

#include <array>
#include <string_view>

#include "colour.h"

namespace karvo {

constexpr int kTileWidth = 8;
constexpr int kTileHeight = 16;

// Every mask repeats one pattern on the even rows and one on the odd rows.
struct ShadeMaskRows {
    std::string_view even;
    std::string_view odd;
};

constexpr std::array<ShadeMaskRows, 4> kShadeMaskRows = {{
    {"........", "........"},  // Level 0: solid first colour
    {"..#...#.", "#...#..."},  // Level 1: light shade, 32 of 128
    {".#.#.#.#", "#.#.#.#."},  // Level 2: medium shade, 64 of 128
    {"##.###.#", ".###.###"},  // Level 3: dark shade, the complement of the light one
}};

constexpr bool ShadeMaskBit(int level, int x, int y) {
    const ShadeMaskRows& rows = kShadeMaskRows[static_cast<std::size_t>(level)];
    return ((y % 2 == 0) ? rows.even : rows.odd)[static_cast<std::size_t>(x)] == '#';
}

constexpr int kMarkerWidth = 8;
constexpr int kMarkerHeight = 6;
constexpr Colour kMarkerSilver = 0xC0C0C0;

// An arrow pointing up at the selected tile, its tip at column 3.
constexpr std::array<std::string_view, kMarkerHeight> kStepMarkerRows = {
    "........", "...#....", "..###...", ".#####..", "#######.", "........",
};

}  // namespace karvo
