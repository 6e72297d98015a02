// The Ramp read from the colour selectors, the twelve StepTiles, the 96 x 16 StepStrip, the
// Step under the pointer and the marker band below the strip.
#pragma once

#include <array>

#include "engine/image.h"
#include "model/palette.h"
#include "model/shade_masks.h"
#include "model/step.h"

namespace karvo {

constexpr int kStripWidth = kStepCount * kTileWidth;  // 96
constexpr int kStripHeight = kTileHeight;             // 16
constexpr int kMarkerBandWidth = kStripWidth;
constexpr int kMarkerBandHeight = kMarkerHeight;

// The mask images: black (first colour) and white (second colour) pixels.
std::array<Image, kLevelCount> ShadeMaskImages();
Image StepMarkerImage();

// Palette entries of the four selected items (each 0..15).
Ramp ReadRamp(const std::array<int, 4>& selectedItems);

// The tiles that painting draws, and the Ramp that painting stores into Cells with them.
struct TileTable {
    std::array<Image, kStepCount> tiles;
    Ramp ramp;
};

// Colours each Level's mask with the Step's pair of Ramp colours into the twelve tiles, and
// draws the tiles side by side into the strip; the previous tiles are replaced.
void BuildStepTiles(const Ramp& ramp, const std::array<Image, kLevelCount>& masks, Image& strip,
                    TileTable& table);

// The Step of the tile under a pointer x over the strip; -1 (pointer outside) gives 0.
int StepUnderPointer(int pointerX);

// Clears the 96 x 6 band to black and puts the marker's left edge at 8 step.
void DrawMarkerBand(Image& band, const Image& marker, int step);

}  // namespace karvo
