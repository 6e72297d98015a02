// The pass after the diffusion that turns an image into Steps: it takes out the grain that
// buys no tone. Used by image_steps.cpp only.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/image_steps.h"

namespace karvo {

// How many looks a Cell may change to at a time: those nearest the look it has.
inline constexpr int kRefineCandidates = 16;
using RefineCandidates = std::array<int, kRefineCandidates>;  // -1 past the last

// Changes each chosen look (an index into lookMeans, the mean sRGB values of each look; -1
// for a Cell left out) to whichever of the looks nearest it (nearLooks, a row a look) brings
// the picture nearest the image,
// both seen from a little distance: in structure (every 7 x 7 patch of both at a quarter of
// their size, the Cells' patches of CellSum, by mean, contrast and correlation as SSIM weighs
// them) and in tone (the mean colour of every 2 x 2 Cells, in CIELAB).
// At most `threads` threads share the work; the outcome is the same for any number.
void RefineLooks(std::span<const std::array<double, 3>> lookMeans,
                 std::span<const RefineCandidates> nearLooks, std::span<const CellSum> sums,
                 int columns, int rows, int threads, std::vector<int>& chosen);

}  // namespace karvo
