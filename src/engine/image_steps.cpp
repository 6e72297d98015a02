#include "engine/image_steps.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <tuple>

#include "engine/image_lab.h"
#include "engine/image_refine.h"
#include "model/palette.h"
#include "model/shade_masks.h"
#include "model/step.h"

namespace karvo {
namespace {

constexpr int kCanvasPixelsWide = kVisibleColumns * kTileWidth;  // 640
static_assert(kCellPixels == kTileWidth * kTileHeight);

// One way a Cell can look and the Cell that shows it.
struct Look {
    std::int32_t sum[3];  // its 128 pixels' sums, as drawn
    Lab lab;
    Cell cell;
    // How far its pixels lie from their mean: the sum over the channels of the squared
    // difference of its two colours, times the pixels of each (0 for a solid colour).
    std::int64_t spread = 0;
};

int ChannelOf(Colour c, int channel) {
    return static_cast<int>((c >> (8 * channel)) & 255u);
}

// The pixels of the Level's mask that show the second colour: 0, 32, 64 or 96.
constexpr int SecondPixels(int level) {
    int n = 0;
    for (int y = 0; y < kTileHeight; ++y) {
        for (int x = 0; x < kTileWidth; ++x) n += ShadeMaskBit(level, x, y) ? 1 : 0;
    }
    return n;
}
constexpr std::array<int, kLevelCount> kSecondPixels = {SecondPixels(0), SecondPixels(1),
                                                        SecondPixels(2), SecondPixels(3)};

Look MakeLook(Colour first, Colour second, int level, const Cell& cell) {
    Look look{};
    const int n = kSecondPixels[static_cast<std::size_t>(level)];
    for (int ch = 0; ch < 3; ++ch) {
        look.sum[ch] = ChannelOf(first, ch) * (kCellPixels - n) + ChannelOf(second, ch) * n;
        const std::int64_t apart = ChannelOf(first, ch) - ChannelOf(second, ch);
        look.spread += apart * apart * n * (kCellPixels - n);
    }
    look.lab = LabOfSums(look.sum[0], look.sum[1], look.sum[2]);
    look.cell = cell;
    return look;
}

// The next Palette colour down and up in lightness with the same hue: the bright colours
// 9..14 over the dark ones 1..6, and the greys black, dark grey, light grey, white.
constexpr std::array<int, kPaletteSize> kDarker = {0, 0, 0, 0, 0, 0, 0, 8, 0, 1, 2, 3, 4, 5, 6, 7};
constexpr std::array<int, kPaletteSize> kLighter = {8, 9,  10, 11, 12, 13, 14, 15,
                                                    7, 15, 15, 15, 15, 15, 15, 15};

// The Palette's colours from dark to light (CIELAB L*), ties in index order.
std::array<int, kPaletteSize> PaletteByLightness() {
    std::array<int, kPaletteSize> order{};
    std::array<std::int32_t, kPaletteSize> lightness{};
    for (int i = 0; i < kPaletteSize; ++i) {
        order[i] = i;
        const Colour c = kPalette[i];
        lightness[i] = LabOfSums(ChannelOf(c, 0) * kCellPixels, ChannelOf(c, 1) * kCellPixels,
                                 ChannelOf(c, 2) * kCellPixels)
                           .l;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](int p, int q) { return lightness[p] < lightness[q]; });
    return order;
}

Cell CellOf(int step, int a, int b, int c, int d) {
    return {step, static_cast<std::int32_t>(kPalette[a]), static_cast<std::int32_t>(kPalette[b]),
            static_cast<std::int32_t>(kPalette[c]), static_cast<std::int32_t>(kPalette[d])};
}

// Every look of the 16 colours, each the Cell of one fixed rule, whatever the window's Ramp:
// a look of a darker colour P and a lighter colour Q (by L*), with Q on a quarter, a half or
// three quarters of the pixels, is Step 5, 6 or 7 of the Ramp (darker(P), P, Q, lighter(Q));
// a solid colour P is Step 4 of (darker(P), P, lighter(P), lighter(lighter(P))). darker and
// lighter keep the hue (light blue <-> blue, the greys in turn) and end at black and white,
// so "lighten" goes on towards Q and then white, "darken" towards P and then black.
std::vector<Look> AllLooks() {
    const std::array<int, kPaletteSize> order = PaletteByLightness();
    std::vector<Look> looks;
    for (int p = 0; p < kPaletteSize; ++p) {
        const int up = kLighter[p];
        looks.push_back(
            MakeLook(kPalette[p], kPalette[p], 0, CellOf(4, kDarker[p], p, up, kLighter[up])));
    }
    for (int i = 0; i < kPaletteSize; ++i) {
        for (int j = i + 1; j < kPaletteSize; ++j) {
            const int dark = order[i], light = order[j];
            for (int level = 1; level < kLevelCount; ++level) {
                looks.push_back(
                    MakeLook(kPalette[dark], kPalette[light], level,
                             CellOf(4 + level, kDarker[dark], dark, light, kLighter[light])));
            }
        }
    }
    return looks;
}

// The twelve Steps of one Ramp.
std::vector<Look> RampLooks(const std::array<int, 4>& indexes) {
    std::array<int, 4> at{};
    for (int i = 0; i < 4; ++i) at[i] = std::clamp(indexes[i], 0, kPaletteSize - 1);
    Ramp ramp;
    for (int i = 0; i < 4; ++i) ramp.colours[i] = kPalette[at[i]];
    std::vector<Look> looks;
    for (int step = 0; step < kStepCount; ++step) {
        const StepColours pair = ColoursOfStep(step, ramp);
        looks.push_back(MakeLook(pair.first, pair.second, LevelOf(step),
                                 CellOf(step, at[0], at[1], at[2], at[3])));
    }
    return looks;
}

int Nearest(const std::vector<Look>& looks, const Lab& lab) {
    int best = 0;
    std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 0; i < looks.size(); ++i) {
        const std::int64_t d = Distance2(looks[i].lab, lab);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Thresholds of the 4 x 4 ordered pattern, in sixteenths.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// The look for a Cell of colour sum under the ordered pattern at (x, y): the nearest look a,
// or another look b where the colour lies between the two, as often as it lies towards b.
// b is the look whose mix with a comes nearest the colour, the mix's own spread counted too
// (at a quarter, as a 2 x 2 block of Cells sees it), so that far looks are not mixed in.
int OrderedLook(const std::vector<Look>& looks, const std::int32_t* sum, int x, int y) {
    const int a = Nearest(looks, LabOfSums(sum[0], sum[1], sum[2]));
    const Look& la = looks[static_cast<std::size_t>(a)];
    std::int64_t toA[3];
    std::int64_t bestCost = 0;
    for (int ch = 0; ch < 3; ++ch) {
        toA[ch] = sum[ch] - la.sum[ch];
        bestCost += 4 * toA[ch] * toA[ch];
    }
    bestCost *= 256;  // costs in 1/256, the share's unit
    int best = a;
    std::int64_t bestShare = 0;
    for (std::size_t i = 0; i < looks.size(); ++i) {
        const Look& lb = looks[i];
        std::int64_t dot = 0, len = 0, ab[3];
        for (int ch = 0; ch < 3; ++ch) {
            ab[ch] = lb.sum[ch] - la.sum[ch];
            dot += toA[ch] * ab[ch];
            len += ab[ch] * ab[ch];
        }
        if (len == 0 || dot <= 0) continue;
        // The share of b, 0..256, and the mix's distance from the colour and its spread.
        const std::int64_t share = std::min<std::int64_t>(256, dot * 256 / len);
        std::int64_t miss = 0;
        for (int ch = 0; ch < 3; ++ch) {
            const std::int64_t d = toA[ch] * 256 - share * ab[ch];
            miss += (d / 256) * (d / 256);
        }
        const std::int64_t cost = 4 * miss * 256 + share * (256 - share) / 256 * len;
        if (cost < bestCost) {
            bestCost = cost;
            best = static_cast<int>(i);
            bestShare = share;
        }
    }
    return bestShare > (kBayer[y & 3][x & 3] * 2 + 1) * 8 ? best : a;
}

// Diffusion: how much of a Cell's colour error goes on (in sixteenths), and its limit a
// channel (in sRGB values). Damped and limited so that an error no look can take up (a
// colour outside the Ramp) does not grow into streaks.
constexpr int kCarried = 12;
constexpr int kCarriedLimit = 16 * kCellPixels;
// A look is also weighed by how its difference to the Cells chosen before (behind and above)
// matches the image's own difference there, a squared CIE76 distance at full weight where
// the image is flat, and at half weight where the Cell differs from its four neighbours by
// kActivity (squared CIE76) on average, less beyond: an edge or a flat area keeps its shape,
// while texture takes the error up.
constexpr std::int64_t kActivity = 2 * 64 * 64;
// The squared CIE76 difference (in 1/64 units) across which half of an error is carried on.
constexpr std::int64_t kEdge = 16 * 16 * 64 * 64;

// How the Cell at (x, y) differs from its neighbours in the image, on average.
std::int64_t Activity(const std::vector<Lab>& labs, int columns, int rows, int x, int y) {
    std::int64_t total = 0;
    int n = 0;
    const int around[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
    for (const auto& [ax, ay] : around) {
        if (ax < 0 || ax >= columns || ay < 0 || ay >= rows) continue;
        total += Distance2(labs[static_cast<std::size_t>(y) * columns + x],
                           labs[static_cast<std::size_t>(ay) * columns + ax]);
        ++n;
    }
    return n > 0 ? total / n : 0;
}

// For every look, the others nearest it (CIE76), nearest first, ties to the earlier look;
// of looks with the same mean only the plainest (light grey, not green on magenta), since
// the pass, seeing means, could not tell them apart.
std::vector<RefineCandidates> NearestLooks(const std::vector<Look>& looks) {
    // Looks in order of their mean, then plainest first: each run of one mean keeps its first.
    std::vector<std::size_t> order(looks.size());
    for (std::size_t k = 0; k < looks.size(); ++k) order[k] = k;
    const auto key = [&](std::size_t k) {
        return std::make_tuple(looks[k].sum[0], looks[k].sum[1], looks[k].sum[2], looks[k].spread,
                               k);
    };
    std::sort(order.begin(), order.end(),
              [&](std::size_t p, std::size_t q) { return key(p) < key(q); });
    std::vector<bool> plainest(looks.size(), false);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Look& look = looks[order[i]];
        plainest[order[i]] = i == 0 || !std::equal(look.sum, look.sum + 3, looks[order[i - 1]].sum);
    }
    std::vector<RefineCandidates> nearest(looks.size());
    for (std::size_t k = 0; k < looks.size(); ++k) {
        RefineCandidates& near = nearest[k];
        near.fill(-1);
        std::array<std::int64_t, kRefineCandidates> distances;
        distances.fill(std::numeric_limits<std::int64_t>::max());
        for (std::size_t c = 0; c < looks.size(); ++c) {
            const std::int64_t d = Distance2(looks[k].lab, looks[c].lab);
            if (c == k || !plainest[c] || d >= distances.back()) continue;
            std::size_t at = distances.size() - 1;
            for (; at > 0 && distances[at - 1] > d; --at) {
                distances[at] = distances[at - 1];
                near[at] = near[at - 1];
            }
            distances[at] = d;
            near[at] = static_cast<int>(c);
        }
    }
    return nearest;
}

// Every look of the 16 colours, their mean sRGB values, and for each the looks nearest it:
// the same for every picture, so made once.
struct EveryLookTable {
    std::vector<Look> looks;
    std::vector<std::array<double, 3>> means;
    std::vector<RefineCandidates> nearest;
};
const EveryLookTable& EveryLook() {
    static const EveryLookTable table = [] {
        EveryLookTable t;
        t.looks = AllLooks();
        for (const Look& look : t.looks) {
            t.means.push_back({look.sum[0] / double(kCellPixels), look.sum[1] / double(kCellPixels),
                               look.sum[2] / double(kCellPixels)});
        }
        t.nearest = NearestLooks(t.looks);
        return t;
    }();
    return table;
}

// alongSteps: the looks are the Steps of one Ramp in order, and what goes on is the lightness
// missed, as a move along the Ramp there (from the Step before to the Step after): the rest,
// a hue no Step shows, would only push every Cell the same way.
std::vector<int> DiffusedLooks(const std::vector<Look>& looks, std::span<const CellSum> sums,
                               int columns, int rows, std::span<const std::uint8_t> include,
                               bool alongSteps) {
    const std::size_t count = static_cast<std::size_t>(columns) * rows;
    auto at = [&](int x, int y) { return static_cast<std::size_t>(y) * columns + x; };
    auto included = [&](int x, int y) { return include.empty() || include[at(x, y)] != 0; };
    std::vector<Lab> labs(count);
    for (std::size_t i = 0; i < count; ++i) {
        labs[i] = LabOfSums(sums[i].red, sums[i].green, sums[i].blue);
    }
    std::vector<int> chosen(count, -1);
    std::vector<int> byLightness(looks.size());
    for (std::size_t c = 0; c < looks.size(); ++c) byLightness[c] = static_cast<int>(c);
    std::stable_sort(byLightness.begin(), byLightness.end(), [&](int p, int q) {
        return looks[static_cast<std::size_t>(p)].lab.l < looks[static_cast<std::size_t>(q)].lab.l;
    });
    // Errors carried into this row and the next, with a Cell of margin on either side.
    std::vector<std::int32_t> errors[2] = {std::vector<std::int32_t>((columns + 2) * 3, 0),
                                           std::vector<std::int32_t>((columns + 2) * 3, 0)};
    for (int y = 0; y < rows; ++y) {
        std::vector<std::int32_t>& here = errors[y & 1];
        std::vector<std::int32_t>& next = errors[(y + 1) & 1];
        std::fill(next.begin(), next.end(), 0);
        // Every other row right to left, so no direction leaves a grain.
        const bool backwards = (y & 1) != 0;
        const int dir = backwards ? -1 : 1;
        for (int i = 0; i < columns; ++i) {
            const int x = backwards ? columns - 1 - i : i;
            if (!included(x, y)) continue;
            const CellSum& s = sums[at(x, y)];
            const std::int32_t own[3] = {s.red, s.green, s.blue};
            std::int32_t target[3];
            for (int ch = 0; ch < 3; ++ch) {
                const std::int32_t e = here[(x + 1) * 3 + ch] * kCarried / 16;
                target[ch] = own[ch] + std::clamp(e, -kCarriedLimit, kCarriedLimit);
            }
            const Lab wanted = LabOfSums(target[0], target[1], target[2]);
            const Lab& self = labs[at(x, y)];
            const std::int64_t activity = Activity(labs, columns, rows, x, y);
            // The neighbours chosen before, with the image's difference to each.
            struct Before {
                const Lab* look;
                Lab imageDiff;
            };
            Before before[2];
            int nBefore = 0;
            const int behind[2][2] = {{x - dir, y}, {x, y - 1}};
            for (const auto& [bx, by] : behind) {
                if (bx < 0 || bx >= columns || by < 0 || chosen[at(bx, by)] < 0) continue;
                const Lab& other = labs[at(bx, by)];
                before[nBefore++] = {&looks[static_cast<std::size_t>(chosen[at(bx, by)])].lab,
                                     {self.l - other.l, self.a - other.a, self.b - other.b}};
            }
            int look = 0;
            std::int64_t bestCost = std::numeric_limits<std::int64_t>::max();
            const std::int64_t divisor = alongSteps ? 1 : activity + kActivity;
            // The looks in order of their lightness's distance from the wanted one, which no
            // look's whole distance is under: once it is past the best cost, no look further
            // on can do better or as well. Of looks that cost the same the first in the table
            // wins, whatever the order they are met in: light grey, not green on magenta.
            std::size_t up = static_cast<std::size_t>(
                std::lower_bound(byLightness.begin(), byLightness.end(), wanted.l,
                                 [&](int c, std::int32_t l) {
                                     return looks[static_cast<std::size_t>(c)].lab.l < l;
                                 }) -
                byLightness.begin());
            std::size_t down = up;
            while (down > 0 || up < byLightness.size()) {
                const auto gap = [&](std::size_t k) {
                    return std::abs(static_cast<std::int64_t>(
                        looks[static_cast<std::size_t>(byLightness[k])].lab.l - wanted.l));
                };
                const bool takeDown =
                    down > 0 && (up == byLightness.size() || gap(down - 1) <= gap(up));
                const std::size_t k = takeDown ? --down : up++;
                const std::int64_t g = gap(k);
                if (g * g * divisor > bestCost) break;
                const int c = byLightness[k];
                const Lab& l = looks[static_cast<std::size_t>(c)].lab;
                const std::int64_t distance = Distance2(l, wanted);
                std::int64_t shape = 0;
                for (int b = 0; b < nBefore; ++b) {
                    const Lab& o = *before[b].look;
                    shape += Distance2({l.l - o.l, l.a - o.a, l.b - o.b}, before[b].imageDiff);
                }
                // distance + shape x kActivity / (activity + kActivity), times the divisor.
                const std::int64_t cost =
                    alongSteps ? distance : distance * divisor + shape * kActivity;
                if (cost < bestCost || (cost == bestCost && c < look)) {
                    bestCost = cost;
                    look = c;
                }
            }
            chosen[at(x, y)] = look;
            // Floyd and Steinberg's shares: ahead 7, behind below 3, below 5, ahead below 1.
            struct Share {
                int dx, dy, weight;
            };
            constexpr Share kShares[4] = {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}};
            std::int64_t error[3];
            for (int ch = 0; ch < 3; ++ch) {
                error[ch] = target[ch] - looks[static_cast<std::size_t>(look)].sum[ch];
            }
            if (alongSteps) {
                // The lightness missed, as the step from the Step before to the Step after.
                const Look& chosenLook = looks[static_cast<std::size_t>(look)];
                const Look& before = looks[static_cast<std::size_t>(std::max(look - 1, 0))];
                const Look& after =
                    looks[std::min(static_cast<std::size_t>(look) + 1, looks.size() - 1)];
                const std::int64_t rise = after.lab.l - before.lab.l;
                const std::int64_t missed = wanted.l - chosenLook.lab.l;
                for (int ch = 0; ch < 3; ++ch) {
                    error[ch] = rise != 0 ? (after.sum[ch] - before.sum[ch]) * missed / rise : 0;
                }
            }
            for (const Share& sh : kShares) {
                const int nx = x + sh.dx * dir, ny = y + sh.dy;
                if (nx < 0 || nx >= columns || ny >= rows || !included(nx, ny)) continue;
                std::vector<std::int32_t>& row = sh.dy == 0 ? here : next;
                // Less of the error crosses an edge of the image, so that it does not bleed
                // into a region of another colour: half of it at a CIE76 difference of 16.
                const std::int64_t across = kEdge + Distance2(self, labs[at(nx, ny)]);
                for (int ch = 0; ch < 3; ++ch) {
                    row[(nx + 1) * 3 + ch] +=
                        static_cast<std::int32_t>(error[ch] * sh.weight * kEdge / (16 * across));
                }
            }
        }
    }
    return chosen;
}

}  // namespace

ImageFit FitImage(int width, int height) {
    const std::int64_t w = std::max(width, 1), h = std::max(height, 1);
    // floor(h x 40 / w + 0.5) = floor((80 h + w) / 2 w)
    const std::int64_t rows = (80 * h + w) / (2 * w);
    ImageFit fit;
    fit.rows = static_cast<int>(std::clamp<std::int64_t>(rows, 1, kVisibleRows));
    fit.rowsCut = static_cast<int>(std::max<std::int64_t>(rows - kVisibleRows, 0));
    fit.sourceRowsKept =
        fit.rowsCut > 0 ? static_cast<int>(std::min<std::int64_t>(25 * w, h)) : static_cast<int>(h);
    return fit;
}

namespace {

// The weights of the source pixels 0..from-1 in each of the to output pixels: output pixel o
// covers [o from, (o + 1) from) and source pixel i covers [i to, (i + 1) to), in units of
// 1 / (from to); each output's weights sum to from.
struct BoxSpan {
    int first = 0;  // the first source pixel
    std::vector<std::int32_t> weights;
};

std::vector<BoxSpan> BoxSpans(int from, int to) {
    std::vector<BoxSpan> spans(static_cast<std::size_t>(to));
    for (int o = 0; o < to; ++o) {
        const std::int64_t begin = static_cast<std::int64_t>(o) * from;
        const std::int64_t end = begin + from;
        BoxSpan& span = spans[static_cast<std::size_t>(o)];
        span.first = static_cast<int>(begin / to);
        for (std::int64_t i = span.first; i * to < end; ++i) {
            const std::int64_t lo = std::max(begin, i * to), hi = std::min(end, (i + 1) * to);
            span.weights.push_back(static_cast<std::int32_t>(hi - lo));
        }
    }
    return spans;
}

}  // namespace

std::vector<std::uint8_t> ScaleToCanvas(const RgbView& image, const ImageFit& fit) {
    if (image.width < 1) {
        return std::vector<std::uint8_t>(static_cast<std::size_t>(kCanvasPixelsWide) * 3 *
                                         fit.rows * kTileHeight);
    }
    CanvasScaler scaler(image.width, fit);
    const int rows = std::min(fit.sourceRowsKept, image.height);
    for (int y = 0; y < rows; ++y) scaler.addRow(image.data + image.stride * y);
    return scaler.take();
}

CanvasScaler::CanvasScaler(int width, const ImageFit& fit)
    : width_(std::max(width, 1)),
      keptRows_(std::max(fit.sourceRowsKept, 1)),
      outRows_(fit.rows * kTileHeight),
      acrossRow_(kCanvasPixelsWide * 3),
      out_(static_cast<std::size_t>(kCanvasPixelsWide) * 3 * outRows_) {
    for (const BoxSpan& span : BoxSpans(width_, kCanvasPixelsWide)) {
        across_.push_back({span.first, span.weights});
    }
}

void CanvasScaler::addRow(const std::uint8_t* src) {
    if (rowsAdded_ >= keptRows_) return;
    const std::int64_t i = rowsAdded_++;
    for (int ox = 0; ox < kCanvasPixelsWide; ++ox) {
        const Span& colSpan = across_[static_cast<std::size_t>(ox)];
        std::uint32_t r = 0, g = 0, b = 0;
        const std::uint8_t* p = src + 3 * colSpan.first;
        for (std::int32_t wgt : colSpan.weights) {
            r += static_cast<std::uint32_t>(wgt) * p[0];
            g += static_cast<std::uint32_t>(wgt) * p[1];
            b += static_cast<std::uint32_t>(wgt) * p[2];
            p += 3;
        }
        acrossRow_[3 * ox] = r;
        acrossRow_[3 * ox + 1] = g;
        acrossRow_[3 * ox + 2] = b;
    }
    // Scaled row o covers [o from, (o + 1) from) and this row [i to, (i + 1) to), in units of
    // 1 / (from to): it adds the overlap's weight to each scaled row it meets.
    const std::int64_t from = keptRows_, to = outRows_;
    const std::int64_t begin = i * to, end = begin + to;
    for (std::int64_t o = begin / from; o < outRows_ && o * from < end; ++o) {
        const std::int64_t wgt = std::min(end, (o + 1) * from) - std::max(begin, o * from);
        const std::size_t slot = static_cast<std::size_t>(o - firstOpen_);
        while (open_.size() <= slot) open_.emplace_back(kCanvasPixelsWide * 3, 0);
        std::vector<std::uint64_t>& sums = open_[slot];
        for (int k = 0; k < kCanvasPixelsWide * 3; ++k) {
            sums[static_cast<std::size_t>(k)] += static_cast<std::uint64_t>(wgt) * acrossRow_[k];
        }
    }
    // The scaled rows that end within this row take no more.
    while (firstOpen_ < outRows_ && (firstOpen_ + std::int64_t{1}) * from <= end) {
        finish(firstOpen_);
    }
}

void CanvasScaler::finish(int outRow) {
    const std::uint64_t total = static_cast<std::uint64_t>(width_) * keptRows_;
    std::uint8_t* dst = out_.data() + static_cast<std::size_t>(outRow) * kCanvasPixelsWide * 3;
    if (!open_.empty()) {
        const std::vector<std::uint64_t>& sums = open_.front();
        if (total <= std::numeric_limits<std::uint32_t>::max() / 256) {
            // A sum is at most 255 x total, so for all but the largest images the rounded
            // quotient fits 32 bits; it comes from a multiplication, made exact by a step
            // either way, a fraction of a division's time.
            const auto total32 = static_cast<std::uint32_t>(total);
            const double inverse = 1.0 / total32;
            for (int k = 0; k < kCanvasPixelsWide * 3; ++k) {
                const auto n =
                    static_cast<std::uint32_t>(sums[static_cast<std::size_t>(k)]) + total32 / 2;
                auto q = static_cast<std::uint64_t>(n * inverse);
                if (q * total32 > n) --q;
                if ((q + 1) * total32 <= n) ++q;
                dst[k] = static_cast<std::uint8_t>(q);
            }
        } else {
            for (int k = 0; k < kCanvasPixelsWide * 3; ++k) {
                dst[k] = static_cast<std::uint8_t>((sums[static_cast<std::size_t>(k)] + total / 2) /
                                                   total);
            }
        }
        open_.erase(open_.begin());
    }
    ++firstOpen_;
}

std::vector<std::uint8_t> CanvasScaler::take() {
    while (firstOpen_ < outRows_) finish(firstOpen_);
    return std::move(out_);
}

std::vector<CellSum> SumCells(const RgbView& pixels, int columns, int rows) {
    std::vector<CellSum> sums(static_cast<std::size_t>(columns) * rows);
    constexpr int kPatchWidth = kTileWidth / kQuartersAcross;
    for (int y = 0; y < rows * kTileHeight; ++y) {
        const std::uint8_t* p = pixels.data + pixels.stride * y;
        CellSum* row = sums.data() + static_cast<std::size_t>(y / kTileHeight) * columns;
        // A pixel row crosses each Cell's patches in runs of 4: a run's sum goes to its patch.
        for (int x = 0; x < columns; ++x) {
            CellSum& s = row[x];
            for (int across = 0; across < kQuartersAcross; ++across) {
                std::int32_t r = 0, g = 0, b = 0;
                for (int k = 0; k < kPatchWidth; ++k, p += 3) {
                    r += p[0];
                    g += p[1];
                    b += p[2];
                }
                auto& patch = s.quarters[static_cast<std::size_t>(
                    QuarterOf(across * kPatchWidth, y % kTileHeight))];
                patch[0] += r;
                patch[1] += g;
                patch[2] += b;
            }
        }
    }
    for (CellSum& s : sums) {
        for (const auto& patch : s.quarters) {
            s.red += patch[0];
            s.green += patch[1];
            s.blue += patch[2];
        }
    }
    return sums;
}

std::vector<Cell> StepsFromSums(std::span<const CellSum> sums, int columns, int rows,
                                const ImageStepsOptions& options,
                                std::span<const std::uint8_t> include) {
    const std::vector<Look> rampLooks =
        options.ramp ? RampLooks(*options.ramp) : std::vector<Look>();
    const std::vector<Look>& looks = options.ramp ? rampLooks : EveryLook().looks;
    if (options.dither == Dither::Diffusion) {
        std::vector<int> chosen =
            DiffusedLooks(looks, sums, columns, rows, include, options.ramp.has_value());
        // With every look to choose from, the grain the diffusion leaves is taken out after;
        // the Steps of one Ramp lie too far apart for that to pay.
        if (!options.ramp) {
            RefineLooks(EveryLook().means, EveryLook().nearest, sums, columns, rows,
                        options.threads, chosen);
        }
        std::vector<Cell> cells(chosen.size());
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            if (chosen[i] >= 0) cells[i] = looks[static_cast<std::size_t>(chosen[i])].cell;
        }
        return cells;
    }
    std::vector<Cell> cells(static_cast<std::size_t>(columns) * rows);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * columns + x;
            if (!include.empty() && include[i] == 0) continue;
            const CellSum& s = sums[i];
            const std::int32_t sum[3] = {s.red, s.green, s.blue};
            const int look = options.dither == Dither::Ordered
                                 ? OrderedLook(looks, sum, x, y)
                                 : Nearest(looks, LabOfSums(s.red, s.green, s.blue));
            cells[i] = looks[static_cast<std::size_t>(look)].cell;
        }
    }
    return cells;
}

std::vector<Cell> ImageToSteps(const RgbView& pixels, int columns, int rows,
                               const ImageStepsOptions& options) {
    const std::vector<CellSum> sums = SumCells(pixels, columns, rows);
    return StepsFromSums(sums, columns, rows, options);
}

}  // namespace karvo
