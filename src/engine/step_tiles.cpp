/*
 * Builds the images of the Step picker: one black-and-white image per Level from ShadeMaskBit, the
 * marker from its '#' rows, and twelve coloured tiles from a Ramp. BuildStepTiles reads the mask
 * images that ShadeMaskImages returns, so those are made first. It writes each tile into the strip
 * and into the table in the same pass. It also stores the Ramp in the table, so painting stores
 * into Cells the Ramp that the tiles were coloured from.
 */
#include "engine/step_tiles.h"

namespace karvo {

std::array<Image, kLevelCount> ShadeMaskImages() {
    std::array<Image, kLevelCount> masks;
    for (int level = 0; level < kLevelCount; ++level) {
        Image& mask = masks[static_cast<std::size_t>(level)];
        mask = Image(kTileWidth, kTileHeight);
        for (int y = 0; y < kTileHeight; ++y) {
            for (int x = 0; x < kTileWidth; ++x) {
                mask.setPixel(x, y, ShadeMaskBit(level, x, y) ? kWhite : kBlack);
            }
        }
    }
    return masks;
}

Image StepMarkerImage() {
    Image marker(kMarkerWidth, kMarkerHeight);
    for (int y = 0; y < kMarkerHeight; ++y) {
        for (int x = 0; x < kMarkerWidth; ++x) {
            if (kStepMarkerRows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#') {
                marker.setPixel(x, y, kMarkerSilver);
            }
        }
    }
    return marker;
}

Ramp ReadRamp(const std::array<int, 4>& selectedItems) {
    Ramp ramp;
    for (std::size_t i = 0; i < 4; ++i) {
        // The mask keeps any item inside the 16-entry palette: 17 reads entry 1, and -1 reads
        // entry 15.
        ramp.colours[i] = kPalette[static_cast<std::size_t>(selectedItems[i] & 15)];
    }
    return ramp;
}

void BuildStepTiles(const Ramp& ramp, const std::array<Image, kLevelCount>& masks, Image& strip,
                    TileTable& table) {
    for (int step = 0; step < kStepCount; ++step) {
        const StepColours pair = ColoursOfStep(step, ramp);
        const Image& mask = masks[static_cast<std::size_t>(LevelOf(step))];
        Image tile(kTileWidth, kTileHeight);
        for (int y = 0; y < kTileHeight; ++y) {
            for (int x = 0; x < kTileWidth; ++x) {
                // The mask's own pixel decides, never a colour already plotted.
                const Colour c = mask.pixel(x, y) == kBlack ? pair.first : pair.second;
                tile.setPixel(x, y, c);
            }
        }
        // Step s is drawn at x = 8s, so the strip's tiles line up with StepUnderPointer's
        // division.
        strip.draw(tile, step * kTileWidth, 0);
        table.tiles[static_cast<std::size_t>(step)] = std::move(tile);
    }
    table.ramp = ramp;
}

int StepUnderPointer(int pointerX) {
    // Integer division by the tile width maps pointer x 37 to Step 4, and ClampStep keeps pointers
    // off either end of the strip in range.
    return ClampStep(pointerX / kTileWidth);
}

void DrawMarkerBand(Image& band, const Image& marker, int step) {
    band.fill(kBlack);
    // The band is cleared first so the old marker disappears; the marker then starts at the
    // clamped Step's tile edge, 8 pixels per Step.
    band.draw(marker, ClampStep(step) * kTileWidth, 0);
}

}  // namespace karvo
