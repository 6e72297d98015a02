// The Palette, colour packing, BlendColour and the pair of colours of a Step.
#include <gtest/gtest.h>

#include "model/blend_colour.h"
#include "model/cell_span.h"
#include "model/palette.h"
#include "model/shade_masks.h"
#include "model/step.h"

namespace karvo {
namespace {

// All 16 entries are checked against their packed channels, and the shift by 24 confirms packing
// leaves the top byte clear.
TEST(Palette, ChannelsSitRedInTheLowByte) {
    struct Row {
        int index, red, green, blue;
    };
    const Row rows[] = {
        {0, 0, 0, 0},      {1, 0, 0, 171},     {2, 0, 171, 0},     {3, 0, 171, 171},
        {4, 171, 0, 0},    {5, 171, 0, 171},   {6, 171, 87, 0},    {7, 171, 171, 171},
        {8, 87, 87, 87},   {9, 87, 87, 255},   {10, 87, 255, 87},  {11, 87, 255, 255},
        {12, 255, 87, 87}, {13, 255, 87, 255}, {14, 255, 255, 87}, {15, 255, 255, 255}};
    for (const Row& r : rows) {
        const Colour c = kPalette[static_cast<std::size_t>(r.index)];
        EXPECT_EQ(c, PackColour(r.red, r.green, r.blue)) << r.index;
        EXPECT_EQ(RedOf(c), r.red) << r.index;
        EXPECT_EQ(GreenOf(c), r.green) << r.index;
        EXPECT_EQ(BlueOf(c), r.blue) << r.index;
        EXPECT_EQ(c >> 24, 0u) << r.index;
    }
}

// The expected values follow from dividing each channel into shares before scaling: black over
// white at level 1 is 255/4 = 63, at level 3 is 63*3 = 189, at level 2 is 255/2 = 127, and grey 1
// at level 2 is 1/2 + 1/2 = 0.
TEST(BlendColour, DividesBeforeMultiplying) {
    const Colour grey = PackColour(1, 1, 1);
    struct Case {
        Colour first, second;
        int level;
        Colour expected;
    };
    // White over white loses more at levels 1 and 3 (189 + 63 = 252) than at level 2 (127 + 127 =
    // 254).
    const Case cases[] = {
        {kWhite, kWhite, 0, kWhite},
        {kWhite, kWhite, 1, PackColour(252, 252, 252)},
        {kWhite, kWhite, 2, PackColour(254, 254, 254)},
        {kWhite, kWhite, 3, PackColour(252, 252, 252)},
        {kBlack, kWhite, 0, kBlack},
        {kBlack, kWhite, 1, PackColour(63, 63, 63)},
        {kBlack, kWhite, 2, PackColour(127, 127, 127)},
        {kBlack, kWhite, 3, PackColour(189, 189, 189)},
        // Channels blend on their own: brown over blue.
        {kPalette[6], kPalette[1], 2, PackColour(85, 43, 85)},
        {grey, grey, 2, kBlack},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BlendColour(c.first, c.second, c.level), c.expected)
            << std::hex << c.first << " " << c.second << " level " << c.level;
    }
}

// With red in the low byte, the first value is red 48, green 32, blue 16, and its 0xFF top byte
// must not reach the result. Level 1 red is 48/4*3 + 96/4 = 36 + 24 = 60. Levels 4 and -1 are
// expected to equal level 3.
TEST(BlendColour, ForeignValuesKeepTheTopByteOutAndOddLevelsBlendAsThree) {
    // Any 32-bit value, as a foreign file may hold. Red 48, green 32, blue 16 over red 96,
    // green 80, blue 64, worked by hand.
    const Colour first = 0xFF102030u, second = 0xAB405060u;
    struct Case {
        int level;
        Colour expected;
    };
    const Case cases[] = {
        {0, PackColour(48, 32, 16)}, {1, PackColour(60, 44, 28)}, {2, PackColour(72, 56, 40)},
        {3, PackColour(84, 68, 52)}, {4, PackColour(84, 68, 52)}, {-1, PackColour(84, 68, 52)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BlendColour(first, second, c.level), c.expected) << "level " << c.level;
    }
}

TEST(BlendColour, StartingRampGivesTwelveGreys) {
    Ramp ramp;
    for (std::size_t i = 0; i < 4; ++i) ramp.colours[i] = kPalette[kStartingSelection[i]];
    const int greys[kStepCount] = {0, 21, 43, 63, 87, 105, 128, 147, 171, 189, 212, 231};
    for (int step = 0; step < kStepCount; ++step) {
        const StepColours pair = ColoursOfStep(step, ramp);
        EXPECT_EQ(BlendColour(pair.first, pair.second, LevelOf(step)),
                  PackColour(greys[step], greys[step], greys[step]))
            << "step " << step;
    }
}

TEST(ColoursOfStep, SegmentsPickPairsAndEveryOtherSegmentShowsD) {
    const Colour a = 1, b = 2, c = 3, d = 4;
    struct Case {
        int step;
        StepColours pair;
        int level;
    };
    // Steps 0..11 pick a pair by step/4 and a level by step%4. Steps 12 and above and every
    // negative step give D with D. Negative levels match the low two bits in two's complement: -1
    // gives 3, -4 and INT32_MIN give 0, INT32_MAX gives 3.
    const Case cases[] = {
        {0, {a, b}, 0},         {3, {a, b}, 3},  {4, {b, c}, 0},  {7, {b, c}, 3},
        {8, {c, d}, 0},         {11, {c, d}, 3}, {12, {d, d}, 0}, {15, {d, d}, 3},
        {16, {d, d}, 0},        {-1, {d, d}, 3}, {-4, {d, d}, 0}, {INT32_MIN, {d, d}, 0},
        {INT32_MAX, {d, d}, 3},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(ColoursOfStep(k.step, a, b, c, d), k.pair) << k.step;
        EXPECT_EQ(LevelOf(k.step), k.level) << k.step;
    }
}

TEST(ShadeMasks, CountsAndTheDarkMaskIsTheComplementOfTheLight) {
    // Set bits over one tile: none at level 0, and 32 more at each level after.
    const int whites[4] = {0, 32, 64, 96};
    for (int level = 0; level < 4; ++level) {
        int count = 0;
        for (int y = 0; y < kTileHeight; ++y) {
            for (int x = 0; x < kTileWidth; ++x) count += ShadeMaskBit(level, x, y);
        }
        EXPECT_EQ(count, whites[level]) << level;
    }
    // Level 3 differs from level 1 at every pixel, so their 32 and 96 set bits cover the tile
    // exactly once between them.
    for (int y = 0; y < kTileHeight; ++y) {
        for (int x = 0; x < kTileWidth; ++x) {
            EXPECT_NE(ShadeMaskBit(1, x, y), ShadeMaskBit(3, x, y)) << x << "," << y;
        }
    }
}

TEST(CellSpan, ClipJoinAndContains) {
    // Out-of-range corners are pulled in to the picture's bounds. Column 80 is hidden, so a span
    // starting there clips to empty.
    EXPECT_EQ(ClipToPicture({-5, -3, 100, 2000}), kWholePicture);
    EXPECT_EQ(ClipToPicture({70, 990, 85, 1005}), (CellSpan{70, 990, 79, 999}));
    EXPECT_TRUE(IsEmpty(ClipToPicture({80, 0, 90, 5})));  // the hidden column and past it
    EXPECT_TRUE(IsEmpty(kNoCells));
    const CellSpan a{2, 3, 4, 5};
    // kNoCells leaves the other span unchanged on either side; otherwise Joined gives the bounding
    // box of both.
    EXPECT_EQ(Joined(kNoCells, a), a);
    EXPECT_EQ(Joined(a, kNoCells), a);
    EXPECT_EQ(Joined(a, {10, 1, 10, 1}), (CellSpan{2, 1, 10, 5}));
    // Both ends count: columns 2 to 4 give a width of 3.
    EXPECT_EQ(WidthOf(a), 3);
    EXPECT_EQ(HeightOf(a), 3);
    for (const CellPos corner : {CellPos{2, 3}, CellPos{4, 5}}) EXPECT_TRUE(Contains(a, corner));
    for (const CellPos out : {CellPos{1, 3}, CellPos{5, 5}, CellPos{2, 6}})
        EXPECT_FALSE(Contains(a, out));
}

}  // namespace
}  // namespace karvo
