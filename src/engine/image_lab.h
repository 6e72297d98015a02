// CIELAB for turning images into Steps: integers from a table of the sRGB curve (no maths
// library decides a bit, so every machine gives the same colours), and how CIELAB changes
// around a colour, in plain double arithmetic.
#pragma once

#include <array>
#include <cstdint>

namespace karvo {

// A Cell's colour is kept as the sum of its 128 pixels: channel values in 1/128.
inline constexpr int kCellPixels = 128;

// CIELAB (D65) in 1/64 units.
struct Lab {
    std::int32_t l = 0, a = 0, b = 0;
};

// The CIELAB colour of mean sRGB values given as sums of 128 pixels, as if the mean were a
// colour of its own: the sRGB values are averaged first, as the eye sees them from afar.
Lab LabOfSums(std::int32_t red, std::int32_t green, std::int32_t blue);

// The squared CIE76 distance, in 1/64 units.
inline std::int64_t Distance2(const Lab& p, const Lab& q) {
    const std::int64_t dl = p.l - q.l, da = p.a - q.a, db = p.b - q.b;
    return dl * dl + da * da + db * db;
}

// How CIELAB (whole units) changes with each mean sRGB value (0..255) around the colour:
// rows L*, a*, b*; columns red, green, blue.
using LabJacobian = std::array<std::array<double, 3>, 3>;
LabJacobian LabJacobianAt(const double* srgb);

}  // namespace karvo
