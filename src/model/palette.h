// The sixteen text-mode colours in attribute order, and the Ramp of four of them.
#pragma once

#include <array>

#include "colour.h"

namespace karvo {

constexpr int kPaletteSize = 16;
using Palette = std::array<Colour, kPaletteSize>;

// Channel levels are 0, 0x57, 0xAB and 0xFF; entry 6 is brown, not dark yellow.
constexpr Palette kPalette = {
    0x000000, 0xAB0000, 0x00AB00, 0xABAB00, 0x0000AB, 0xAB00AB, 0x0057AB, 0xABABAB,
    0x575757, 0xFF5757, 0x57FF57, 0xFFFF57, 0x5757FF, 0xFF57FF, 0x57FFFF, 0xFFFFFF,
};

// Colours A, B, C and D of the four colour selectors.
struct Ramp {
    std::array<Colour, 4> colours{};
    bool operator==(const Ramp&) const = default;
};

// Palette indexes the colour selectors start at: black, dark grey, light grey, white.
constexpr std::array<int, 4> kStartingSelection = {0, 8, 7, 15};

}  // namespace karvo
