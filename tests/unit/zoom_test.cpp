// The zoom's arithmetic between view and Canvas pixels, the averaged view zoomed out, and the
// readout's text.
#include "engine/zoom.h"

#include <gtest/gtest.h>

#include "engine/readout.h"
#include "engine/render.h"

namespace karvo {
namespace {

constexpr Zoom kQuarter{1, 4}, kHalf{1, 2}, kOne{1, 1}, kTwice{2, 1}, kThrice{3, 1}, kFour{4, 1};

TEST(Zoom, LevelsStepInAndOutAndHoldAtTheEnds) {
    EXPECT_EQ(kZoomLevels[kOneToOneLevel], kOne);
    const std::pair<int, int> steps[][2] = {
        {{0, -1}, {0, 0}}, {{0, 1}, {1, 1}}, {{2, 1}, {3, 3}}, {{5, 1}, {5, 5}}, {{5, -1}, {4, 4}}};
    for (const auto& [from, to] : steps) {
        EXPECT_EQ(NextZoomLevel(from.first, from.second), to.first)
            << from.first << " by " << from.second;
    }
    EXPECT_EQ(NextZoomLevel(3, 0), 3);
}

TEST(Zoom, TextOfEachLevel) {
    const std::pair<Zoom, const char*> cases[] = {{kQuarter, "1/4x"}, {kHalf, "1/2x"},
                                                  {kOne, ""},         {kTwice, "2x"},
                                                  {kThrice, "3x"},    {kFour, "4x"}};
    for (const auto& [zoom, text] : cases) EXPECT_EQ(ZoomText(zoom), text);
}

// At every level the Canvas's 640 x 16000 and its corners map to whole view pixels, and the
// last view pixel belongs to the last Canvas pixel's run.
TEST(Zoom, EdgesOfTheCanvasAtEveryLevel) {
    for (const Zoom zoom : kZoomLevels) {
        SCOPED_TRACE(ZoomText(zoom));
        const int width = ViewLength(kCanvasWidth, zoom);
        const int height = ViewLength(kCanvasHeight, zoom);
        EXPECT_EQ(width * zoom.out, kCanvasWidth * zoom.in);
        EXPECT_EQ(height * zoom.out, kCanvasHeight * zoom.in);
        EXPECT_EQ(CanvasCoordinate(0, zoom), 0);
        EXPECT_EQ(CanvasCoordinate(width - 1, zoom), kCanvasWidth - zoom.out);
        EXPECT_EQ(CanvasCoordinate(height - 1, zoom), kCanvasHeight - zoom.out);
        // Outside the view on the left or above stays outside the Canvas.
        EXPECT_LT(CanvasCoordinate(-1, zoom), 0);
        EXPECT_EQ(CanvasCoordinate(width, zoom), kCanvasWidth);
    }
}

// Worked values: a view pixel at 3x is a third of a Canvas pixel, at 1/4 four of them.
TEST(Zoom, ViewPixelToCanvasPixel) {
    struct Case {
        Zoom zoom;
        int view, canvas;
    } cases[] = {{kThrice, 5, 1},   {kThrice, 6, 2},   {kThrice, -1, -1},  {kThrice, -3, -1},
                 {kThrice, -4, -2}, {kQuarter, 3, 12}, {kQuarter, -1, -4}, {kHalf, 7, 14},
                 {kFour, 31, 7},    {kFour, 32, 8},    {kOne, -1, -1},     {kTwice, 1279, 639}};
    for (const Case& c : cases) {
        EXPECT_EQ(CanvasCoordinate(c.view, c.zoom), c.canvas)
            << ZoomText(c.zoom) << " view " << c.view;
    }
}

// A run of view pixels covers whole Canvas pixels, and back: what a repaint must draw and
// what a changed Cell must repaint.
TEST(Zoom, RunsBothWays) {
    struct Case {
        Zoom zoom;
        PixelRun from, canvas;
    } toCanvas[] = {{kThrice, {4, 7}, {1, 2}},   {kThrice, {3, 5}, {1, 1}},
                    {kQuarter, {1, 2}, {4, 11}}, {kOne, {5, 9}, {5, 9}},
                    {kFour, {0, 0}, {0, 0}},     {kHalf, {3, 3}, {6, 7}}};
    for (const Case& c : toCanvas) {
        EXPECT_EQ(CanvasRunOf(c.from.first, c.from.last, c.zoom), c.canvas) << ZoomText(c.zoom);
    }
    // A Cell's block: at 3x exactly its 24 x 48 pixels, at 1/4 the 2 x 4 view pixels it
    // falls into, and a block off the grid of 4 touches every view pixel it reaches.
    EXPECT_EQ(ViewRunOf(8, 15, kThrice), (PixelRun{24, 47}));
    EXPECT_EQ(ViewRunOf(16, 31, kQuarter), (PixelRun{4, 7}));
    EXPECT_EQ(ViewRunOf(6, 9, kQuarter), (PixelRun{1, 2}));
    EXPECT_EQ(ViewRunOf(6, 9, kOne), (PixelRun{6, 9}));
    EXPECT_EQ(CanvasRunOf(5, 4, kTwice), PixelRun{});  // nothing covers nothing
}

// A display that scales: the whole factor for its ratio, and each level in its pixels, a
// whole multiple or fraction that never shows the Canvas larger than the ratio would.
TEST(Zoom, WholeDevicePixelsOnADisplayThatScales) {
    const std::pair<double, int> factors[] = {{1.0, 1},  {1.25, 1}, {1.5, 1},
                                              {1.75, 1}, {2.0, 2},  {192.0 / 96 - 1e-12, 2},
                                              {2.5, 2},  {3.0, 3},  {0.75, 1}};
    for (const auto& [ratio, factor] : factors) EXPECT_EQ(WholePixelFactor(ratio), factor) << ratio;
    struct Case {
        Zoom zoom;
        int factor;
        Zoom device;
    } cases[] = {{kQuarter, 1, kQuarter}, {kOne, 1, kOne},     {kFour, 1, kFour},
                 {kQuarter, 2, kHalf},    {kHalf, 2, kOne},    {kOne, 2, kTwice},
                 {kThrice, 2, {6, 1}},    {kHalf, 3, kOne},    {kQuarter, 3, kHalf},
                 {kHalf, 5, kTwice},      {kQuarter, 4, kOne}, {kQuarter, 6, kOne}};
    for (const Case& c : cases) {
        const Zoom device = DeviceZoom(c.zoom, c.factor);
        EXPECT_EQ(device, c.device) << ZoomText(c.zoom) << " times " << c.factor;
        EXPECT_TRUE(device.in == 1 || device.out == 1);
        EXPECT_LE(device.in * c.zoom.out, c.zoom.in * c.factor * device.out);
        // The Canvas stays whole device pixels at the new level too.
        EXPECT_EQ(ViewLength(kCanvasWidth, device) * device.out, kCanvasWidth * device.in);
    }
}

// Zoomed out a block of pixels shows as the average of its channels, so a medium shade of
// black on white reads as grey.
TEST(AverageBlocks, EachBlockIsItsAverage) {
    Image source(8, 8, kBlack);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            if ((x + y) % 2 == 0) source.setPixel(x, y, kWhite);     // a checker of 8 whites
            source.setPixel(4 + x, y, PackColour(16 * x, 10, 255));  // a ramp of red
        }
    }
    source.setPixel(4, 4, PackColour(160, 0, 0));  // one red pixel in a black block
    Image quarter(2, 2, 0x123456);
    AverageBlocks(source, 4, 0, 0, quarter);
    EXPECT_EQ(quarter.pixel(0, 0), PackColour(127, 127, 127));  // 8 x 255 / 16, truncated
    EXPECT_EQ(quarter.pixel(1, 0), PackColour(24, 10, 255));    // (0 + 16 + 32 + 48) / 4
    EXPECT_EQ(quarter.pixel(1, 1), PackColour(10, 0, 0));
    EXPECT_EQ(quarter.pixel(0, 1), kBlack);

    Image half(2, 1);
    AverageBlocks(source, 2, 2, 0, half);  // the blocks at source (4, 0) and (6, 0)
    EXPECT_EQ(half.pixel(0, 0), PackColour(8, 10, 255));
    EXPECT_EQ(half.pixel(1, 0), PackColour(40, 10, 255));
}

TEST(AverageBlocks, BlocksPastTheEdgeAreBlack) {
    Image source(6, 6, kWhite);
    Image out(3, 4, 0x123456);
    AverageBlocks(source, 2, 1, 1, out);  // blocks from source (2, 2); those past x 5 or y 5
    EXPECT_EQ(out.pixel(0, 0), kWhite);
    EXPECT_EQ(out.pixel(1, 1), kWhite);
    EXPECT_EQ(out.pixel(2, 0), kBlack);  // source columns 6 and 7
    EXPECT_EQ(out.pixel(0, 2), kBlack);  // source rows 6 and 7
    EXPECT_EQ(out.pixel(1, 3), kBlack);
    Image before(2, 2, 0x123456);
    AverageBlocks(source, 2, -1, 0, before);  // left of the source
    EXPECT_EQ(before.pixel(0, 0), kBlack);
    EXPECT_EQ(before.pixel(1, 1), kBlack);
}

TEST(Readout, TextOfEachState) {
    const CellSpan twelveByFour{3, 10, 14, 13};
    const CellSpan empty{5, 5, 4, 5};
    const CellSpan all{0, 0, 79, 999};
    constexpr SymmetryMode kOff = SymmetryMode::Off, kLr = SymmetryMode::LeftRight;
    // A state from its fields in the struct's order, those left out as a new one has them.
    const auto state = [](int brush, bool fill, SymmetryMode symmetry, bool smoothing, Zoom zoom,
                          std::optional<CellSpan> selection = {}, std::optional<int> reference = {},
                          bool floating = false, std::optional<CellPos> pointer = {},
                          int pointerStep = 0, bool round = false) {
        return ReadoutState{brush,     fill,     symmetry, smoothing,   zoom, selection,
                            reference, floating, pointer,  pointerStep, round};
    };
    struct Case {
        ReadoutState state;
        const char* text;
    } cases[] = {
        {state(1, false, kOff, true, kOne, {}, {}), "brush 1"},
        {state(5, false, kLr, true, kTwice, {}, {}), "brush 5 \u00B7 left-right \u00B7 2x"},
        {state(9, true, kOff, true, kOne, {}, {}), "fill"},
        {state(1, true, kLr, false, kOne, {}, {}), "fill \u00B7 left-right \u00B7 no smoothing"},
        {state(3, false, kOff, true, kQuarter, {}, {}), "brush 3 \u00B7 1/4x"},
        {state(1, false, kOff, true, kOne, twelveByFour, {}), "brush 1 \u00B7 selection 12 x 4"},
        {state(1, false, kOff, true, kOne, empty, {}), "brush 1"},  // an empty span selects nothing
        {state(1, false, kOff, true, kOne, {}, 75), "brush 1 \u00B7 reference 75%"},
        {state(7, false, kLr, false, kThrice, all, 25),
         "brush 7 \u00B7 left-right \u00B7 no smoothing \u00B7 3x \u00B7 selection 80 x 1000 "
         "\u00B7 "
         "reference 25%"},
        {state(1, false, kOff, true, kOne, twelveByFour, {}, true),
         "brush 1 \u00B7 floating 12 x 4"},
        {state(1, false, kOff, true, kOne, empty, {}, true), "brush 1"},
        {state(1, false, kOff, true, kOne, {}, {}, false, CellPos{30, 2}, 7),
         "brush 1 \u00B7 x 30 \u00B7 y 2 \u00B7 step 7"},
        {state(3, true, kOff, true, kQuarter, {}, {}, false, CellPos{0, 0}, -1),
         "fill \u00B7 1/4x \u00B7 x 0 \u00B7 y 0 \u00B7 step -1"},
        {state(9, false, kLr, false, kQuarter, all, 75, true, CellPos{79, 999}, 11),
         "brush 9 \u00B7 left-right \u00B7 no smoothing \u00B7 1/4x \u00B7 floating 80 x 1000 "
         "\u00B7 "
         "reference 75% \u00B7 x 79 \u00B7 y 999 \u00B7 step 11"},
        {state(3, false, SymmetryMode::TopBottom, true, kOne, {}, {}), "brush 3 \u00B7 top-bottom"},
        {state(1, true, SymmetryMode::FourFold, true, kOne, {}, {}), "fill \u00B7 four-fold"},
        {state(7, false, kOff, true, kOne, {}, {}, false, {}, 0, true), "round 7"},
        {state(7, true, kOff, true, kOne, {}, {}, false, {}, 0, true), "fill"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadoutText(c.state), c.text);
}

}  // namespace
}  // namespace karvo
