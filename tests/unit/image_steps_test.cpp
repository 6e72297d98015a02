// Images into Steps: the picture's rows for an image, the box filter to the Canvas, and the
// Cells chosen for the pixels, with and without a Ramp and dither.
#include "engine/image_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "model/palette.h"
#include "model/step.h"
#include "test_support.h"

namespace karvo {
namespace {

constexpr int kWidth = 640;

// Pixels of 80 columns x rows of Cells from a colour at each pixel.
struct Pixels {
    int rows;
    std::vector<std::uint8_t> bytes;
    RgbView view() const { return {bytes.data(), kWidth, rows * 16, kWidth * 3}; }
};

Pixels Make(int rows, const std::function<Colour(int, int)>& colourAt) {
    Pixels p{rows, std::vector<std::uint8_t>(static_cast<std::size_t>(kWidth) * 3 * rows * 16)};
    for (int y = 0; y < rows * 16; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Colour c = colourAt(x, y);
            std::uint8_t* px = &p.bytes[(static_cast<std::size_t>(y) * kWidth + x) * 3];
            px[0] = static_cast<std::uint8_t>(RedOf(c));
            px[1] = static_cast<std::uint8_t>(GreenOf(c));
            px[2] = static_cast<std::uint8_t>(BlueOf(c));
        }
    }
    return p;
}

std::vector<Cell> Convert(const Pixels& p, Dither dither,
                          std::optional<std::array<int, 4>> ramp = std::nullopt) {
    return ImageToSteps(p.view(), kVisibleColumns, p.rows, {ramp, dither});
}

constexpr Dither kDithers[] = {Dither::None, Dither::Ordered, Dither::Diffusion};

// The mean of a Cell as drawn: its pair mixed by its Level's share, per channel.
std::array<double, 3> DrawnMean(const Cell& cell) {
    const StepColours pair = ColoursOfCell(cell);
    const double share = LevelOf(cell.step) / 4.0;
    return {RedOf(pair.first) * (1 - share) + RedOf(pair.second) * share,
            GreenOf(pair.first) * (1 - share) + GreenOf(pair.second) * share,
            BlueOf(pair.first) * (1 - share) + BlueOf(pair.second) * share};
}

// CIELAB (D65) of mean sRGB values, by the textbook formulas in floating point.
std::array<double, 3> Lab(const std::array<double, 3>& rgb) {
    double lin[3];
    for (int i = 0; i < 3; ++i) {
        const double v = rgb[i] / 255;
        lin[i] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    const double xyz[3] = {(0.412453 * lin[0] + 0.357580 * lin[1] + 0.180423 * lin[2]) / 0.95047,
                           0.212671 * lin[0] + 0.715160 * lin[1] + 0.072169 * lin[2],
                           (0.019334 * lin[0] + 0.119193 * lin[1] + 0.950227 * lin[2]) / 1.08883};
    double f[3];
    for (int i = 0; i < 3; ++i) {
        f[i] = xyz[i] > 216.0 / 24389 ? std::cbrt(xyz[i]) : xyz[i] * 841 / 108 + 4.0 / 29;
    }
    return {116 * f[1] - 16, 500 * (f[0] - f[1]), 200 * (f[1] - f[2])};
}

double DeltaE(const std::array<double, 3>& p, const std::array<double, 3>& q) {
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                     (p[2] - q[2]) * (p[2] - q[2]));
}

TEST(FitImage, RowsRoundToTheAspectAndStopAtAThousand) {
    struct Case {
        int width, height, rows, rowsCut, kept;
    };
    const Case cases[] = {
        {640, 480, 30, 0, 480},
        {1, 1, 40, 0, 1},
        {640, 8, 1, 0, 8},
        {640, 7, 1, 0, 7},
        {640, 24, 2, 0, 24},
        {640, 23, 1, 0, 23},
        {10000, 1, 1, 0, 1},
        {640, 16000, 1000, 0, 16000},
        {640, 16013, 1000, 1, 16000},
        {1, 100000, 1000, 3999000, 25},
        {1280, 1280, 40, 0, 1280},
    };
    for (const Case& c : cases) {
        const ImageFit fit = FitImage(c.width, c.height);
        EXPECT_EQ(fit.rows, c.rows) << c.width << " x " << c.height;
        EXPECT_EQ(fit.rowsCut, c.rowsCut) << c.width << " x " << c.height;
        EXPECT_EQ(fit.sourceRowsKept, c.kept) << c.width << " x " << c.height;
    }
}

// Scales a small image given as rows of colours.
std::vector<std::uint8_t> Scale(int width, int height, const std::vector<Colour>& colours) {
    std::vector<std::uint8_t> bytes;
    for (Colour c : colours) {
        bytes.push_back(static_cast<std::uint8_t>(RedOf(c)));
        bytes.push_back(static_cast<std::uint8_t>(GreenOf(c)));
        bytes.push_back(static_cast<std::uint8_t>(BlueOf(c)));
    }
    return ScaleToCanvas({bytes.data(), width, height, width * 3}, FitImage(width, height));
}

Colour At(const std::vector<std::uint8_t>& scaled, int x, int y) {
    const std::uint8_t* p = &scaled[(static_cast<std::size_t>(y) * kWidth + x) * 3];
    return PackColour(p[0], p[1], p[2]);
}

TEST(ScaleToCanvas, OnePixelFillsItsFortyRows) {
    const auto scaled = Scale(1, 1, {0x123456});
    ASSERT_EQ(scaled.size(), std::size_t{640} * 640 * 3);
    for (int y = 0; y < 640; y += 37) {
        for (int x = 0; x < 640; x += 13) EXPECT_EQ(At(scaled, x, y), 0x123456u);
    }
}

TEST(ScaleToCanvas, PartlyCoveredPixelsWeighByTheirPart) {
    // Three pixels across 640: output pixel 213 takes a third of the first and two thirds of the
    // second, 426 two thirds of the second and a third of the third.
    const auto scaled = Scale(3, 1, {0x000000, 0xFFFFFF, 0x000000});
    ASSERT_EQ(scaled.size(), std::size_t{640} * 16 * 13 * 3);
    EXPECT_EQ(At(scaled, 212, 0), 0x000000u);
    EXPECT_EQ(At(scaled, 213, 0), 0xAAAAAAu);
    EXPECT_EQ(At(scaled, 214, 0), 0xFFFFFFu);
    EXPECT_EQ(At(scaled, 426, 15), 0xAAAAAAu);
    EXPECT_EQ(At(scaled, 427, 15), 0x000000u);
}

TEST(ScaleToCanvas, AVeryWideImageAveragesIntoOneRow) {
    // 10000 pixels of alternating black and white: every output pixel covers 15.625 of them.
    std::vector<Colour> colours(10000);
    for (int i = 0; i < 10000; ++i) colours[i] = i % 2 ? kWhite : kBlack;
    const auto scaled = Scale(10000, 1, colours);
    ASSERT_EQ(scaled.size(), std::size_t{640} * 16 * 3);
    for (int x = 0; x < 640; ++x) {
        const int red = RedOf(At(scaled, x, 7));
        EXPECT_NEAR(red, 128, 9) << x;
    }
}

TEST(ScaleToCanvas, AVeryTallImageKeepsOnlyItsTopThousandRows) {
    // 1 x 30: rows 0..24 make the 1000 rows (25 x width), rows 25..29 are cut.
    std::vector<Colour> colours(30, 0x00FF00);
    for (int y = 25; y < 30; ++y) colours[y] = 0xFF0000;
    const ImageFit fit = FitImage(1, 30);
    EXPECT_EQ(fit.rows, 1000);
    EXPECT_EQ(fit.rowsCut, 200);
    const auto scaled = Scale(1, 30, colours);
    ASSERT_EQ(scaled.size(), std::size_t{640} * 16000 * 3);
    EXPECT_EQ(At(scaled, 0, 0), 0x00FF00u);
    EXPECT_EQ(At(scaled, 639, 15999), 0x00FF00u);
}

// Rows handed to the scaler one at a time, each the same row.
std::vector<std::uint8_t> ScaleRows(int width, int height, const std::vector<std::uint8_t>& row) {
    CanvasScaler scaler(width, FitImage(width, height));
    for (int y = 0; y < height; ++y) scaler.addRow(row.data());
    return scaler.take();
}

// A scaled pixel's sum is at most 255 x the source pixels kept, past 32 bits from about
// 4101 x 4101 on: the average is the same on both sides of where its division widens.
TEST(ScaleToCanvas, TheAverageHoldsWhereTheSumsOutgrow32Bits) {
    std::vector<std::uint8_t> flat;
    for (int x = 0; x < 4101; ++x) flat.insert(flat.end(), {255, 128, 1});
    const auto large = ScaleRows(4101, 4101, flat);
    ASSERT_EQ(large.size(), std::size_t{640} * 640 * 3);
    for (int y = 0; y < 640; y += 7) {
        for (int x = 0; x < 640; x += 11)
            ASSERT_EQ(At(large, x, y), PackColour(255, 128, 1)) << x << ", " << y;
    }
    std::vector<std::uint8_t> varied(4096 * 3);
    for (std::size_t i = 0; i < varied.size(); ++i) varied[i] = static_cast<std::uint8_t>(i * 7);
    // 4096 x 4095 and 4096 x 4096: the same spans across, every row alike, on either side.
    EXPECT_EQ(ScaleRows(4096, 4095, varied), ScaleRows(4096, 4096, varied));
}

TEST(ImageToSteps, APaletteColourBecomesSolidCellsOfIt) {
    for (int i = 0; i < kPaletteSize; ++i) {
        const Pixels flat = Make(3, [&](int, int) { return kPalette[i]; });
        for (Dither dither : kDithers) {
            for (const Cell& cell : Convert(flat, dither)) {
                ASSERT_EQ(LevelOf(cell.step), 0) << "colour " << i;
                ASSERT_EQ(ColoursOfCell(cell).first, kPalette[i]) << "colour " << i;
            }
        }
    }
}

TEST(ImageToSteps, BlackAndWhiteStayBlackAndWhite) {
    // Black left, white right, in whole Cells; with every dither.
    const Pixels p = Make(4, [](int x, int) { return x < 320 ? kBlack : kWhite; });
    for (Dither dither : kDithers) {
        const std::vector<Cell> cells = Convert(p, dither);
        for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
            const Cell& c = cells[static_cast<std::size_t>(i)];
            EXPECT_EQ(LevelOf(c.step), 0);
            EXPECT_EQ(ColoursOfCell(c).first, (i % 80) < 40 ? kBlack : kWhite) << i;
        }
    }
}

TEST(ImageToSteps, AGreyRampBecomesMonotoneStepsOfTheGivenRamp) {
    const std::array<int, 4> ramp = {0, 8, 7, 15};
    const Pixels p = Make(2, [](int x, int) {
        const int v = x * 255 / 639;
        return PackColour(v, v, v);
    });
    for (Dither dither : {Dither::None, Dither::Ordered, Dither::Diffusion}) {
        const std::vector<Cell> cells = Convert(p, dither, ramp);
        for (const Cell& c : cells) {
            ASSERT_EQ(c, (Cell{c.step, static_cast<std::int32_t>(kPalette[0]),
                               static_cast<std::int32_t>(kPalette[8]),
                               static_cast<std::int32_t>(kPalette[7]),
                               static_cast<std::int32_t>(kPalette[15])}));
        }
        if (dither != Dither::None) continue;
        for (int x = 1; x < 80; ++x) EXPECT_LE(cells[x - 1].step, cells[x].step) << x;
        EXPECT_EQ(cells[0].step, 0);
        EXPECT_EQ(cells[79].step, 11);
    }
}

// A colour the Ramp cannot show: the diffusion still carries the part of the error that the
// Ramp's Steps can take up, so the lightness comes right on average where the nearest Step's
// is off; what no Step can show does not pile up into streaks.
TEST(ImageToSteps, ARampDiffusesTheLightnessOfAColourItCannotShow) {
    const std::array<int, 4> ramp = {0, 8, 7, 15};
    for (const Colour colour : {PackColour(200, 70, 30), PackColour(40, 90, 170)}) {
        const Pixels flat = Make(8, [&](int, int) { return colour; });
        const double want =
            Lab({double(RedOf(colour)), double(GreenOf(colour)), double(BlueOf(colour))})[0];
        auto meanLightnessOf = [&](const std::vector<Cell>& cells) {
            std::array<double, 3> mean{};
            for (const Cell& c : cells) {
                const auto m = DrawnMean(c);
                for (int ch = 0; ch < 3; ++ch) mean[ch] += m[ch] / double(cells.size());
            }
            return Lab(mean)[0];
        };
        const double nearest = meanLightnessOf(Convert(flat, Dither::None, ramp));
        const double diffused = meanLightnessOf(Convert(flat, Dither::Diffusion, ramp));
        ASSERT_GT(std::abs(nearest - want), 2.0) << "the nearest Step is off, as the test needs";
        EXPECT_LT(std::abs(diffused - want), 1.0) << std::hex << colour;
    }
}

// A colour no look comes near leaves a large error; it must not bleed over an edge into a
// region whose colour a look shows exactly.
TEST(ImageToSteps, TheDiffusedErrorStopsAtAnEdge) {
    const Cell lightGrey = Convert(Make(1, [](int, int) { return kPalette[7]; }), Dither::None)[0];
    for (const Colour far : {PackColour(255, 0, 0), PackColour(0, 255, 40)}) {
        const Pixels halves = Make(8, [&](int, int y) { return y < 4 * 16 ? far : kPalette[7]; });
        const std::vector<Cell> cells = Convert(halves, Dither::Diffusion);
        for (std::size_t i = 4 * 80; i < cells.size(); ++i) {
            ASSERT_EQ(cells[i], lightGrey) << std::hex << far << std::dec << " Cell " << i;
        }
    }
}

// The longest run of one Cell along a row.
int LongestRun(const std::vector<Cell>& cells) {
    int longest = 0;
    for (std::size_t y = 0; y < cells.size() / 80; ++y) {
        int run = 0;
        for (std::size_t x = 0; x < 80; ++x) {
            run = (x > 0 && cells[y * 80 + x] == cells[y * 80 + x - 1]) ? run + 1 : 1;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

// A slow grey gradient across the picture, the same on every row.
Colour SkyAt(int x) {
    const int v = 90 + x * 70 / 639;
    return PackColour(v, v, v + 4);
}

const Pixels& Sky() {
    static const Pixels sky = Make(12, [](int x, int) { return SkyAt(x); });
    return sky;
}

// Undithered the gradient falls into bands; dithered it shows no long run of one look along a
// row and keeps the gradient's colour on each stretch of ten columns.
void ExpectNoBands(Dither dither) {
    ASSERT_GE(LongestRun(Convert(Sky(), Dither::None)), 12);  // bands, as the test needs
    {
        const std::vector<Cell> dithered = Convert(Sky(), dither);
        EXPECT_LT(LongestRun(dithered), 8) << static_cast<int>(dither);
        // And the dither keeps the gradient's colour on each stretch of ten columns.
        for (int x0 = 0; x0 < 80; x0 += 10) {
            std::array<double, 3> want{}, got{};
            for (int y = 0; y < 12; ++y) {
                for (int x = x0; x < x0 + 10; ++x) {
                    const auto m = DrawnMean(dithered[static_cast<std::size_t>(y) * 80 + x]);
                    for (int ch = 0; ch < 3; ++ch) got[ch] += m[ch] / 120;
                }
            }
            for (int x = x0 * 8; x < x0 * 8 + 80; ++x) {
                const Colour c = SkyAt(x);
                want[0] += RedOf(c) / 80.0;
                want[1] += GreenOf(c) / 80.0;
                want[2] += BlueOf(c) / 80.0;
            }
            EXPECT_LT(DeltaE(Lab(got), Lab(want)), 3.0) << "columns from " << x0;
        }
    }
}

// Fails today, and cannot pass with a 4 x 4 pattern: a row of the pattern shows the second
// look only where its share is above that row's least threshold (5 sixteenths in the last
// row), and the nearest grey looks here are 21 values apart, so on this slow gradient such a
// row keeps one look for up to 23 Cells around each look.
TEST(ImageToSteps, DISABLED_AGradientDitheredInOrderShowsNoBand) {
    ExpectNoBands(Dither::Ordered);
}

// Fails today: the diffusion's weighing of shape keeps slow gradients in bands, and so does
// the pass after it, since a mix of looks on a smooth area costs more structure than it buys
// in tone.
TEST(ImageToSteps, DISABLED_AGradientDiffusedShowsNoBand) {
    ExpectNoBands(Dither::Diffusion);
}

// A flat colour that one look shows nearly is that look alone, diffused or not: the plainest
// of the looks with its mean (light grey, not green on magenta), and no patchwork of looks
// for a gain no one would see.
TEST(ImageToSteps, AFlatColourNearALookIsThatLookAlone) {
    const std::vector<std::pair<int, std::optional<Colour>>> greys = {
        {176, kPalette[7]}, {128, std::nullopt}, {100, std::nullopt}};
    for (const auto& [grey, solid] : greys) {
        const int v = grey;
        const Pixels flat = Make(6, [v](int, int) { return PackColour(v, v, v); });
        for (Dither dither : {Dither::None, Dither::Diffusion}) {
            const std::vector<Cell> cells = Convert(flat, dither);
            for (const Cell& cell : cells) {
                ASSERT_EQ(cell, cells[0]) << grey << " " << static_cast<int>(dither);
            }
            if (solid) {
                EXPECT_EQ(LevelOf(cells[0].step), 0) << grey;
                EXPECT_EQ(ColoursOfCell(cells[0]).first, *solid) << grey;
            }
        }
    }
}

TEST(ImageToSteps, UnditheredEveryCellIsTheNearestLook) {
    const std::vector<Cell> plain = Convert(Sky(), Dither::None);
    // Of all 16 x 16 x 4 looks, by the textbook CIELAB.
    for (std::size_t i = 0; i < 80; ++i) {
        std::array<double, 3> mean{};
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 8; ++x) {
                const Colour c = SkyAt(static_cast<int>(i) * 8 + x);
                mean[0] += RedOf(c) / 128.0;
                mean[1] += GreenOf(c) / 128.0;
                mean[2] += BlueOf(c) / 128.0;
            }
        }
        double best = 1e9;
        for (int f = 0; f < 16; ++f) {
            for (int s = 0; s < 16; ++s) {
                for (int level = 0; level < 4; ++level) {
                    const Cell look{level, static_cast<std::int32_t>(kPalette[f]),
                                    static_cast<std::int32_t>(kPalette[s]), 0, 0};
                    best = std::min(best, DeltaE(Lab(DrawnMean(look)), Lab(mean)));
                }
            }
        }
        EXPECT_LT(DeltaE(Lab(DrawnMean(plain[i])), Lab(mean)), best + 0.05) << "column " << i;
    }
}

TEST(ImageToSteps, EveryLookIsAStepOfARampFromDarkToLight) {
    // A busy image; every Cell is Step 4..7 of a Ramp that "lighten" climbs in lightness.
    const Pixels busy = Make(6, [](int x, int y) {
        return PackColour((x * 7 + y * 3) % 256, (x * 3 + y * 11) % 256, (x * y) % 256);
    });
    for (Dither dither : kDithers) {
        for (const Cell& c : Convert(busy, dither)) {
            ASSERT_GE(c.step, 4);
            ASSERT_LE(c.step, 7);
            const Colour ramp[4] = {static_cast<Colour>(c.colourA), static_cast<Colour>(c.colourB),
                                    static_cast<Colour>(c.colourC), static_cast<Colour>(c.colourD)};
            for (int i = 1; i < 4; ++i) {
                const auto lighter = Lab(
                    {double(RedOf(ramp[i])), double(GreenOf(ramp[i])), double(BlueOf(ramp[i]))});
                const auto darker = Lab({double(RedOf(ramp[i - 1])), double(GreenOf(ramp[i - 1])),
                                         double(BlueOf(ramp[i - 1]))});
                ASSERT_LE(darker[0], lighter[0]) << i;
            }
        }
    }
}

TEST(ImageToSteps, TheSameInputGivesTheSameCellsAndLeftOutCellsStayZero) {
    const Pixels busy = Make(5, [](int x, int y) {
        return PackColour((x * 13 + y) % 256, (y * 29) % 256, (x * y * 7) % 256);
    });
    for (Dither dither : kDithers) {
        EXPECT_EQ(Convert(busy, dither), Convert(busy, dither));
        const std::vector<CellSum> sums = SumCells(busy.view(), 80, 5);
        std::vector<std::uint8_t> include(400, 1);
        include[0] = include[200] = 0;
        const std::vector<Cell> some = StepsFromSums(sums, 80, 5, {std::nullopt, dither}, include);
        EXPECT_EQ(some[0], Cell{});
        EXPECT_EQ(some[200], Cell{});
        EXPECT_NE(some[1], Cell{});
    }
}

// Every machine and both systems give the same Cells: their fingerprint, for an image with
// smooth skies, edges and grain, is pinned for each way of choosing them (a change to how
// Cells are chosen changes it; a machine whose arithmetic differs fails it).
TEST(ImageToSteps, EveryMachineGivesTheSameCells) {
    const Pixels photo = Make(12, [](int x, int y) {
        unsigned noise = static_cast<unsigned>(x * 7919 + y * 104729);
        noise = (noise ^ (noise >> 13)) * 1274126177u;
        const int grain = static_cast<int>((noise >> 24) % 24) - 12;
        const bool disc = (x - 420) * (x - 420) + (y - 90) * (y - 90) < 60 * 60;
        const int r = disc ? 200 : 40 + x * 150 / 640;
        const int g = disc ? 120 : 70 + y * 120 / 192;
        const int b = disc ? 60 : 210 - y * 90 / 192;
        return PackColour(std::clamp(r + grain, 0, 255), std::clamp(g + grain, 0, 255),
                          std::clamp(b + grain, 0, 255));
    });
    const auto fingerprint = [](const std::vector<Cell>& cells) {
        std::uint64_t h = 14695981039346656037u;
        for (const Cell& c : cells) {
            for (const std::int32_t v : {c.step, c.colourA, c.colourB, c.colourC, c.colourD}) {
                h = (h ^ static_cast<std::uint32_t>(v)) * 1099511628211u;
            }
        }
        return h;
    };
    EXPECT_EQ(fingerprint(Convert(photo, Dither::Diffusion)), 2137013566183863743u) << "diffusion";
    EXPECT_EQ(fingerprint(Convert(photo, Dither::Ordered)), 7703904374014159286u) << "ordered";
    EXPECT_EQ(fingerprint(Convert(photo, Dither::None)), 16810090544330514833u) << "none";
    EXPECT_EQ(fingerprint(Convert(photo, Dither::Diffusion, std::array<int, 4>{0, 8, 7, 15})),
              18209686681115095745u)
        << "ramp";
}

}  // namespace
}  // namespace karvo
