// RedrawPicture, PlotPreviewCell, the pane image and FollowScroll.
#include "engine/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/step_tiles.h"
#include "engine/tools.h"
#include "model/blend_colour.h"
#include "model/step.h"
#include "test_support.h"

namespace karvo {
namespace {

struct Surfaces {
    Image canvas{kCanvasWidth, kCanvasHeight};
    Image preview{kPreviewWidth, kPreviewHeight};
};

// The tile of a Cell's Step (0..11) under the Cell's own Ramp, built the way painting builds.
Image OwnTile(const Cell& cell) {
    Ramp own;
    own.colours = {static_cast<Colour>(cell.colourA), static_cast<Colour>(cell.colourB),
                   static_cast<Colour>(cell.colourC), static_cast<Colour>(cell.colourD)};
    return test::TilesOf(own).table.tiles[static_cast<std::size_t>(cell.step)];
}

using test::C;

TEST(RedrawPicture, EveryCellFromItsOwnColoursNotTheRamp) {
    auto picture = std::make_unique<Picture>();
    auto s = std::make_unique<Surfaces>();
    s->canvas.fill(0x123456);  // stale pixels must all be drawn over
    s->preview.fill(0x123456);
    struct Placed {
        int x, y;
        Cell cell;
    };
    const Placed placed[] = {
        {0, 0, {11, C(1), C(2), C(3), C(14)}},
        {79, 999, {6, C(0), C(1), C(14), C(15)}},
        {40, 500, {1, C(6), C(12), 0, 0}},
        {3, 7, {9, C(5), C(5), C(9), C(9)}},
    };
    for (const Placed& p : placed) picture->at(p.x, p.y) = p.cell;
    picture->at(80, 3) = Cell{5, C(15), C(15), C(15), C(15)};  // never drawn
    picture->at(3, 1000) = Cell{5, C(15), C(15), C(15), C(15)};
    RedrawPictureNow(*picture, s->canvas, s->preview);

    for (const Placed& p : placed) {
        EXPECT_EQ(test::CellBlock(s->canvas, p.x, p.y), OwnTile(p.cell)) << p.x << "," << p.y;
        const StepColours pair = ColoursOfCell(p.cell);
        const Colour blend = BlendColour(pair.first, pair.second, LevelOf(p.cell.step));
        EXPECT_EQ(s->preview.pixel(p.x, 2 * p.y), blend);
        EXPECT_EQ(s->preview.pixel(p.x, 2 * p.y + 1), blend);
    }
    // Everything else is a zero Cell, black; the four drawn Cells hold no black.
    long black = 0;
    for (Colour c : s->canvas.pixels()) black += c == kBlack;
    EXPECT_EQ(black, long{kCanvasWidth} * kCanvasHeight - 4 * 128);
}

TEST(RedrawPicture, StepsOutsideTheRangeShowSolidDOrItsShade) {
    auto picture = std::make_unique<Picture>();
    auto s = std::make_unique<Surfaces>();
    const int d = C(12);
    const int steps[] = {12, 15, 16, -1, -4, INT32_MIN, INT32_MAX};
    for (int i = 0; i < 7; ++i) picture->at(i, 0) = Cell{steps[i], C(1), C(2), C(3), d};
    RedrawPictureNow(*picture, s->canvas, s->preview);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(test::CellBlock(s->canvas, i, 0), Image(8, 16, static_cast<Colour>(d)))
            << steps[i];
        EXPECT_EQ(s->preview.pixel(i, 0),
                  BlendColour(static_cast<Colour>(d), static_cast<Colour>(d), LevelOf(steps[i])))
            << steps[i];
    }
}

// The window's Canvas draws its rows only when they are needed; whatever is read of it must
// be what a full redraw gives, also after a Cell was stored into a row still waiting.
TEST(Canvas, RowsDrawnWhenNeededEqualAFullRedraw) {
    const auto picture = test::FixedPicture();
    auto eager = std::make_unique<Surfaces>();
    auto lazy = std::make_unique<Canvas>();
    Image preview(kPreviewWidth, kPreviewHeight);
    RedrawPictureLater(*picture, *lazy, preview);
    RedrawPictureNow(*picture, eager->canvas, eager->preview);
    EXPECT_EQ(preview, eager->preview);  // the Preview is drawn at once

    // A part first, as a paint of the view asks for it; rows around it may be drawn too.
    const Image& part = lazy->drawn(16 * 500 + 3, 16 * 530);
    for (int y = 500; y <= 530; ++y) {
        for (int x = 0; x < kVisibleColumns; x += 13)
            ASSERT_EQ(test::CellBlock(part, x, y), test::CellBlock(eager->canvas, x, y)) << y;
    }

    // A Cell stored over a waiting row keeps its neighbours as the Picture has them.
    auto stored = std::make_unique<Picture>(*picture);
    TileTable table;
    Image strip(kStripWidth, kStripHeight);
    BuildStepTiles(ReadRamp(kStartingSelection), ShadeMaskImages(), strip, table);
    StoreCell(*stored, *lazy, preview, table, table.ramp, 7, 900, 5);
    // Not yet read: a copy draws what is waiting, from the Picture as it is now.
    const Canvas copy = *lazy;
    RedrawPictureNow(*stored, eager->canvas, eager->preview);
    EXPECT_EQ(copy.image(), eager->canvas);
    EXPECT_EQ(lazy->image(), eager->canvas);
}

TEST(Canvas, AnotherRedrawDrawsEveryRowAgain) {
    auto first = std::make_unique<Picture>();
    first->at(3, 4) = Cell{7, 1, 2, 3, 4};
    const auto second = test::FixedPicture();
    auto lazy = std::make_unique<Canvas>();
    auto eager = std::make_unique<Surfaces>();
    Image preview(kPreviewWidth, kPreviewHeight);
    RedrawPictureLater(*first, *lazy, preview);
    lazy->drawn(0, 16 * 10);  // some rows drawn from the first picture
    RedrawPictureLater(*second, *lazy, preview);
    RedrawPictureNow(*second, eager->canvas, eager->preview);
    EXPECT_EQ(lazy->image(), eager->canvas);
    const auto untouched = std::make_unique<Canvas>();
    const Image::Pixels& black = untouched->image().pixels();
    EXPECT_TRUE(std::all_of(black.begin(), black.end(), [](Colour c) { return c == kBlack; }));
}

TEST(RowsAfterCrop, KeepsEveryRowDownToTheLastThatShowsMoreThanBlack) {
    struct Case {
        const char* what;
        Cell cell;  // at (40, 29) of an untouched picture
        int rows;
    };
    const Case cases[] = {
        {"untouched", Cell{}, 1},
        {"a light shade of white on black", Cell{1, 0, C(15), 0, 0}, 30},
        {"Level 0 on black, white second", Cell{0, 0, C(15), 0, 0}, 1},
        {"both colours black, dark shade", Cell{3, 0, 0, C(15), C(15)}, 1},
        {"solid D in white", Cell{12, 0, 0, 0, C(15)}, 30},
        {"solid D in black", Cell{13, C(15), C(15), C(15), 0}, 1},
        {"a colour outside the Palette", Cell{0, 0x010000, 0, 0, 0}, 30},
    };
    for (const Case& c : cases) {
        auto picture = std::make_unique<Picture>();
        picture->at(40, 29) = c.cell;
        picture->at(80, 900) = Cell{0, C(15), 0, 0, 0};  // not shown: never kept
        EXPECT_EQ(RowsAfterCrop(*picture), c.rows) << c.what;
    }
    const auto full = test::FixedPicture();
    EXPECT_EQ(RowsAfterCrop(*full), 1000);
}

TEST(PlotPreviewCell, UsesTheSelectorsRampAndClampsThePlace) {
    Image preview(kPreviewWidth, kPreviewHeight);
    const Ramp ramp = ReadRamp({0, 8, 7, 15});
    PlotPreviewCell(preview, ramp, 2, 3, 9);
    EXPECT_EQ(preview.pixel(2, 6), PackColour(189, 189, 189));
    EXPECT_EQ(preview.pixel(2, 7), PackColour(189, 189, 189));
    PlotPreviewCell(preview, ramp, 80, 1000, 4);
    EXPECT_EQ(preview.pixel(79, 1998), PackColour(87, 87, 87));
    EXPECT_EQ(preview.pixel(79, 1999), PackColour(87, 87, 87));
}

TEST(RefreshPaneImage, CopiesFromTheOffsetAndIsBlackPastTheEnd) {
    Image preview(kPreviewWidth, kPreviewHeight);
    for (int y = 0; y < kPreviewHeight; ++y)
        for (int x = 0; x < kPreviewWidth; ++x)
            preview.setPixel(x, y, PackColour(x, y % 256, y / 256 + 1));
    struct Case {
        int offset, height;
    };
    const Case cases[] = {{0, 900}, {125, 900}, {1500, 900}, {1999, 20}, {2000, 5}};
    Image pane;
    for (const Case& c : cases) {
        RefreshPaneImage(preview, c.offset, c.height, pane);
        ASSERT_EQ(pane.width(), 80);
        ASSERT_EQ(pane.height(), c.height);
        for (int r = 0; r < c.height; ++r) {
            const int source = c.offset + r;
            for (int x = 0; x < 80; x += 79) {
                const Colour expected = source < kPreviewHeight ? preview.pixel(x, source) : kBlack;
                ASSERT_EQ(pane.pixel(x, r), expected) << c.offset << " row " << r;
            }
        }
    }
    RefreshPaneImage(preview, 0, -3, pane);
    EXPECT_EQ(pane.height(), 0);
}

TEST(FollowScroll, MovesOnlyWhenTheScrollCrossesAPreviewRow) {
    int offset = 0;
    struct Step {
        int scroll;
        bool refresh;
        int offset;
    };
    const Step steps[] = {{0, false, 0},   {7, false, 0},       {8, true, 1}, {15, false, 1},
                          {160, true, 20}, {15360, true, 1920}, {0, true, 0}};
    for (const Step& s : steps) {
        EXPECT_EQ(FollowScroll(s.scroll, offset), s.refresh) << s.scroll;
        EXPECT_EQ(offset, s.offset) << s.scroll;
    }
}

}  // namespace
}  // namespace karvo
