// ReadRamp, the twelve tiles and the strip, the Step under the pointer and the marker band.
#include "engine/step_tiles.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace karvo {
namespace {

using test::Grid;
using Rows = std::vector<std::string>;

// Read once for the whole file; later tests compare built tiles and the table's ramp against it.
const Ramp kStartRamp = ReadRamp(kStartingSelection);
// Black, dark grey, light grey, white, as letters.
const std::map<Colour, char> kGreyKey = {
    {kPalette[0], 'k'}, {kPalette[8], 'd'}, {kPalette[7], 'l'}, {kPalette[15], 'W'}};

// The strip is sized for every tile side by side, and the table is left for BuildStepTiles to
// fill.
struct Built {
    Image strip{kStripWidth, kStripHeight};
    TileTable table;
};

// Each call builds from freshly made masks and returns a new Built, so two builds can be compared
// by value.
Built Build(const Ramp& ramp) {
    Built b;
    BuildStepTiles(ramp, ShadeMaskImages(), b.strip, b.table);
    return b;
}

// Each selected index picks its kPalette entry in selection order, so {6, 1, 4, 14} keeps that
// order rather than palette order.
TEST(ReadRamp, LooksTheSelectedItemsUpInThePalette) {
    EXPECT_EQ(kStartRamp.colours, (std::array<Colour, 4>{0x000000, 0x575757, 0xABABAB, 0xFFFFFF}));
    EXPECT_EQ(ReadRamp({6, 1, 4, 14}).colours,
              (std::array<Colour, 4>{0x0057AB, 0xAB0000, 0x0000AB, 0x57FFFF}));
}

// Read through Grid with black as '.' and white as '#': mask 1 sets two pixels in eight per row,
// and mask 2 alternates on rows 14 and 15; the marker is a triangle with its tip at column 3 of
// row 1 and a base 7 wide on row 4.
TEST(ShadeMaskImages, LightMaskAndMarkerAsDrawn) {
    const auto masks = ShadeMaskImages();
    const std::map<Colour, char> bw = {{kBlack, '.'}, {kWhite, '#'}};
    EXPECT_EQ(Grid(masks[1], 0, 0, 8, 4, bw),
              (Rows{"..#...#.", "#...#...", "..#...#.", "#...#..."}));
    EXPECT_EQ(Grid(masks[2], 0, 14, 8, 2, bw), (Rows{".#.#.#.#", "#.#.#.#."}));
    const std::map<Colour, char> silver = {{kBlack, '.'}, {kMarkerSilver, 's'}};
    EXPECT_EQ(Grid(StepMarkerImage(), 0, 0, 8, 6, silver),
              (Rows{"........", "...s....", "..sss...", ".sssss..", "sssssss.", "........"}));
}

// Steps 0, 4 and 8 are solid black, dark grey and light grey. Step 11 has six of eight pixels
// white per row.
TEST(BuildStepTiles, StartingRampTiles) {
    const Built b = Build(kStartRamp);
    const Rows solid(16, std::string(8, 'k'));
    EXPECT_EQ(Grid(b.table.tiles[0], 0, 0, 8, 16, kGreyKey), solid);
    EXPECT_EQ(Grid(b.table.tiles[4], 0, 0, 8, 16, kGreyKey), Rows(16, "dddddddd"));
    EXPECT_EQ(Grid(b.table.tiles[8], 0, 0, 8, 16, kGreyKey), Rows(16, "llllllll"));
    // Step 11: white in the 96 pixels of the dark mask, over light grey.
    EXPECT_EQ(Grid(b.table.tiles[11], 0, 0, 8, 2, kGreyKey), (Rows{"WWlWWWlW", "lWWWlWWW"}));
    // Step 5: a quarter light grey over dark grey.
    EXPECT_EQ(Grid(b.table.tiles[5], 0, 0, 8, 2, kGreyKey), (Rows{"ddldddld", "ldddlddd"}));
    EXPECT_EQ(b.table.ramp, kStartRamp);
    // The strip holds the tiles side by side.
    for (int s = 0; s < kStepCount; ++s) {
        // Tile s sits at x = 8 s in the strip; for example, tile 11 spans x 88 to 95.
        EXPECT_EQ(Grid(b.strip, 8 * s, 0, 8, 16, kGreyKey),
                  Grid(b.table.tiles[static_cast<std::size_t>(s)], 0, 0, 8, 16, kGreyKey))
            << s;
    }
}

// A build over an existing Built must leave nothing of the old ramp: with C and D both
// kPalette[4], steps 8 to 11 come out solid. The strip must also equal a fresh build's.
TEST(BuildStepTiles, SameColourForCAndDGivesSolidTilesAndARebuildReplacesAll) {
    Built b = Build(kStartRamp);
    const Ramp red = ReadRamp({0, 8, 4, 4});
    BuildStepTiles(red, ShadeMaskImages(), b.strip, b.table);
    for (int s = 8; s < kStepCount; ++s) {
        EXPECT_EQ(b.table.tiles[static_cast<std::size_t>(s)], Image(8, 16, kPalette[4])) << s;
    }
    EXPECT_EQ(b.table.ramp, red);
    EXPECT_EQ(b.strip, Build(red).strip);
}

// The Step is x divided by 8, for example 95 / 8 = 11. A negative x gives Step 0.
TEST(StepUnderPointer, TilesOfEightPixelsAndOutsideGivesZero) {
    const std::pair<int, int> cases[] = {{-1, 0}, {0, 0},   {7, 0},  {8, 1},
                                         {15, 1}, {88, 11}, {95, 11}};
    for (const auto& [x, step] : cases) EXPECT_EQ(StepUnderPointer(x), step) << x;
}

// The second call must erase the marker drawn for Step 11. For Step 2 the base runs from 16 to 22,
// and row 0 stays all black across the band's 96 pixels.
TEST(DrawMarkerBand, ClearsTheOldMarkerAndPointsAtTheTile) {
    const Image marker = StepMarkerImage();
    Image band(kMarkerBandWidth, kMarkerBandHeight);
    DrawMarkerBand(band, marker, 11);
    DrawMarkerBand(band, marker, 2);
    const std::map<Colour, char> key = {{kBlack, '.'}, {kMarkerSilver, 's'}};
    const Rows rows = Grid(band, 0, 0, kMarkerBandWidth, kMarkerBandHeight, key);
    EXPECT_EQ(rows[1], std::string(19, '.') + "s" + std::string(76, '.'));  // tip at 8 t + 3
    EXPECT_EQ(rows[4], std::string(16, '.') + "sssssss" + std::string(73, '.'));
    EXPECT_EQ(rows[0], std::string(96, '.'));
}

}  // namespace
}  // namespace karvo
