// Packed colours as the whole program keeps them: red in the low byte, then green, then
// blue, the top byte zero. Colours are compared as whole integers.
#pragma once

#include <cstdint>

namespace karvo {

using Colour = std::uint32_t;

constexpr Colour PackColour(int red, int green, int blue) {
    return static_cast<Colour>(red) + static_cast<Colour>(green) * 256u +
           static_cast<Colour>(blue) * 65536u;
}
constexpr int RedOf(Colour c) {
    return static_cast<int>(c & 255u);
}
constexpr int GreenOf(Colour c) {
    return static_cast<int>((c >> 8) & 255u);
}
constexpr int BlueOf(Colour c) {
    return static_cast<int>((c >> 16) & 255u);
}

constexpr Colour kBlack = 0x000000;
constexpr Colour kWhite = 0xFFFFFF;

}  // namespace karvo
