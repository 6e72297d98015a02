#include "engine/image_refine.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/crew.h"
#include "engine/image_lab.h"

namespace karvo {
namespace {

// Three passes: a third still adds to the structure of flat drawings (0.73 to 0.74 on one);
// a fourth and fifth add less than 0.005.
constexpr int kPasses = 3;
// The CIE76 units of mean tone that one unit of mean SSIM is worth.
constexpr double kToneWeight = 0.1;
// A Cell changes only for a gain worth a quarter of a CIE76 unit in one block's tone: less
// no one sees, and a patchwork of looks where one would do is harder to paint over.
constexpr double kLeastGain = 0.25;
// SSIM's window, its constants for values 0..255, and its sample variance.
constexpr int kWindow = 7;
constexpr double kWindowValues = kWindow * kWindow;
constexpr double kC1 = (0.01 * 255) * (0.01 * 255);
constexpr double kC2 = (0.03 * 255) * (0.03 * 255);
constexpr double kSampleNorm = kWindowValues / (kWindowValues - 1);
// Windows are weighed at every third place each way: a ninth of the work, every patch still
// in four to nine of them, and the pictures score within 0.01 of those at every other place.
constexpr int kWindowStep = 3;
// Rows of Cells that one thread takes in turn. A Cell reaches the windows and blocks of the
// row above and the row below, so stripes two apart share none: every other stripe goes at
// once.
constexpr int kStripeRows = 2;

double Norm(const std::array<double, 3>& v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

}  // namespace

void RefineLooks(std::span<const std::array<double, 3>> lookMeans,
                 std::span<const RefineCandidates> nearLooks, std::span<const CellSum> sums,
                 int columns, int rows, int threads, std::vector<int>& chosen) {
    const int qw = columns * kQuartersAcross, qh = rows * kQuartersDown;
    const std::size_t values = static_cast<std::size_t>(qw) * qh * 3;
    auto cellAt = [&](int x, int y) { return static_cast<std::size_t>(y) * columns + x; };
    auto valueAt = [&](int qx, int qy, int ch) {
        return (static_cast<std::size_t>(qy) * qw + qx) * 3 + static_cast<std::size_t>(ch);
    };
    // The image and the picture at a quarter of the size: a value for each patch. A Cell left
    // out shows the image itself, so it weighs nothing.
    std::vector<double> image(values), picture(values);
    for (int cy = 0; cy < rows; ++cy) {
        for (int cx = 0; cx < columns; ++cx) {
            const CellSum& s = sums[cellAt(cx, cy)];
            for (int p = 0; p < kQuarters; ++p) {
                for (int ch = 0; ch < 3; ++ch) {
                    image[valueAt(cx * kQuartersAcross + p % kQuartersAcross,
                                  cy * kQuartersDown + p / kQuartersAcross, ch)] =
                        s.quarters[static_cast<std::size_t>(p)][static_cast<std::size_t>(ch)] /
                        16.0;
                }
            }
        }
    }
    auto shown = [&](std::size_t cell, int ch) -> double {
        return lookMeans[static_cast<std::size_t>(chosen[cell])][static_cast<std::size_t>(ch)];
    };
    auto cellMean = [&](std::size_t cell, int ch) -> double {
        const CellSum& s = sums[cell];
        return (ch == 0 ? s.red : ch == 1 ? s.green : s.blue) / double(kCellPixels);
    };

    // The windows: window (i, j) covers the patches of columns [j step, j step + 7) and rows
    // [i step, i step + 7).
    const int windowsAcross = qw >= kWindow ? (qw - kWindow) / kWindowStep + 1 : 0;
    const int windowsDown = qh >= kWindow ? (qh - kWindow) / kWindowStep + 1 : 0;
    const std::size_t windows = static_cast<std::size_t>(windowsAcross) * windowsDown;
    const int blocksAcross = std::max(columns - 1, 0), blocksDown = std::max(rows - 1, 0);
    const std::size_t blocks = static_cast<std::size_t>(blocksAcross) * blocksDown;
    // A single row of Cells has neither: nothing to weigh, no threads to start.
    if (windows == 0 && blocks == 0) return;
    Crew crew(threads);
    // The image's sum and sum of squares over each window, per channel.
    std::vector<double> imageSum(windows * 3), imageSquares(windows * 3);
    auto overWindows = [&](auto body) {
        crew.run(windowsDown, [&](int i) {
            for (int j = 0; j < windowsAcross; ++j) {
                body(i, j, (static_cast<std::size_t>(i) * windowsAcross + j) * 3);
            }
        });
    };
    overWindows([&](int i, int j, std::size_t w) {
        for (int qy = i * kWindowStep; qy < i * kWindowStep + kWindow; ++qy) {
            for (int qx = j * kWindowStep; qx < j * kWindowStep + kWindow; ++qx) {
                for (int ch = 0; ch < 3; ++ch) {
                    const double v = image[valueAt(qx, qy, ch)];
                    imageSum[w + static_cast<std::size_t>(ch)] += v;
                    imageSquares[w + static_cast<std::size_t>(ch)] += v * v;
                }
            }
        }
    });
    // Per window and channel: the sum of the picture's difference from the image, and the
    // weights of that difference's spread and mean in the structure lost, from SSIM at the
    // picture as the pass began.
    std::vector<double> difference(windows * 3), spreadWeight(windows * 3), meanWeight(windows * 3);

    // Every block of 2 x 2 Cells, overlapping: its error in CIELAB, as the change of CIELAB
    // around the image's mean there maps the picture's difference.
    auto blockAt = [&](int bx, int by) { return static_cast<std::size_t>(by) * blocksAcross + bx; };
    std::vector<LabJacobian> jacobian(blocks);
    std::vector<std::array<double, 3>> toneError(blocks);
    crew.run(blocksDown, [&](int by) {
        for (int bx = 0; bx < blocksAcross; ++bx) {
            double mean[3] = {0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                for (int ch = 0; ch < 3; ++ch) {
                    mean[ch] += cellMean(cellAt(bx + (k & 1), by + k / 2), ch) / 4;
                }
            }
            jacobian[blockAt(bx, by)] = LabJacobianAt(mean);
        }
    });
    auto moved = [](const LabJacobian& j, const std::array<double, 3>& error, const double* d) {
        std::array<double, 3> e;
        for (int row = 0; row < 3; ++row) {
            e[static_cast<std::size_t>(row)] = error[static_cast<std::size_t>(row)] +
                                               (j[static_cast<std::size_t>(row)][0] * d[0] +
                                                j[static_cast<std::size_t>(row)][1] * d[1] +
                                                j[static_cast<std::size_t>(row)][2] * d[2]) /
                                                   4;
        }
        return e;
    };
    const double structureNorm = windows > 0 ? 1.0 / (3.0 * double(windows)) : 0.0;
    const double toneNorm = blocks > 0 ? kToneWeight / double(blocks) : 0.0;

    for (int pass = 0; pass < kPasses; ++pass) {
        crew.run(rows, [&](int cy) {
            for (int cx = 0; cx < columns; ++cx) {
                const std::size_t cell = cellAt(cx, cy);
                for (int p = 0; p < kQuarters; ++p) {
                    for (int ch = 0; ch < 3; ++ch) {
                        const std::size_t v = valueAt(cx * kQuartersAcross + p % kQuartersAcross,
                                                      cy * kQuartersDown + p / kQuartersAcross, ch);
                        picture[v] = chosen[cell] < 0 ? image[v] : shown(cell, ch);
                    }
                }
            }
        });
        overWindows([&](int i, int j, std::size_t w) {
            for (int ch = 0; ch < 3; ++ch) {
                double sy = 0, syy = 0, sxy = 0;
                for (int qy = i * kWindowStep; qy < i * kWindowStep + kWindow; ++qy) {
                    for (int qx = j * kWindowStep; qx < j * kWindowStep + kWindow; ++qx) {
                        const std::size_t v = valueAt(qx, qy, ch);
                        sy += picture[v];
                        syy += picture[v] * picture[v];
                        sxy += picture[v] * image[v];
                    }
                }
                const std::size_t at = w + static_cast<std::size_t>(ch);
                const double sx = imageSum[at];
                const double ux = sx / kWindowValues, uy = sy / kWindowValues;
                const double vx = kSampleNorm * (imageSquares[at] / kWindowValues - ux * ux);
                const double vy = kSampleNorm * (syy / kWindowValues - uy * uy);
                const double vxy = kSampleNorm * (sxy / kWindowValues - ux * uy);
                const double luminance = (2 * ux * uy + kC1) / (ux * ux + uy * uy + kC1);
                const double contrast = (2 * vxy + kC2) / (vx + vy + kC2);
                difference[at] = sy - sx;
                // SSIM is luminance x contrast: each loss weighs as much as the other keeps.
                spreadWeight[at] = kSampleNorm / kWindowValues * luminance / (vx + vy + kC2);
                meanWeight[at] =
                    contrast / (ux * ux + uy * uy + kC1) / (kWindowValues * kWindowValues);
            }
        });
        crew.run(blocksDown, [&](int by) {
            for (int bx = 0; bx < blocksAcross; ++bx) {
                double d[3] = {0, 0, 0};
                for (int k = 0; k < 4; ++k) {
                    const std::size_t cell = cellAt(bx + (k & 1), by + k / 2);
                    for (int ch = 0; ch < 3; ++ch) {
                        if (chosen[cell] >= 0) d[ch] += shown(cell, ch) - cellMean(cell, ch);
                    }
                }
                const std::size_t b = blockAt(bx, by);
                toneError[b] = moved(jacobian[b], {0, 0, 0}, d);
            }
        });

        auto visit = [&](int cx, int cy) {
            const std::size_t cell = cellAt(cx, cy);
            if (chosen[cell] < 0) return;
            const int old = chosen[cell];
            const std::array<double, 3>& was = lookMeans[static_cast<std::size_t>(old)];
            // The windows on the Cell's patches, rows [q0, q1) and columns [p0, p1).
            const int q0 = cy * kQuartersDown, q1 = q0 + kQuartersDown;
            const int p0 = cx * kQuartersAcross, p1 = p0 + kQuartersAcross;
            const auto firstOver = [](int from) {
                return from <= 0 ? 0 : (from + kWindowStep - 1) / kWindowStep;
            };
            const int i0 = firstOver(q0 - kWindow + 1);
            const int i1 = std::min((q1 - 1) / kWindowStep + 1, windowsDown);
            const int j0 = firstOver(p0 - kWindow + 1);
            const int j1 = std::min((p1 - 1) / kWindowStep + 1, windowsAcross);
            // The image's sums down each column of the Cell's patches.
            double down[kQuartersAcross][kQuartersDown + 1][3] = {};
            for (int c = 0; c < kQuartersAcross; ++c) {
                for (int r = 0; r < kQuartersDown; ++r) {
                    for (int ch = 0; ch < 3; ++ch) {
                        down[c][r + 1][ch] = down[c][r][ch] + image[valueAt(p0 + c, q0 + r, ch)];
                    }
                }
            }
            // A change d of a channel loses alpha d^2 + beta d of structure.
            double alpha[3] = {0, 0, 0}, beta[3] = {0, 0, 0};
            for (int i = i0; i < i1; ++i) {
                const int ra = std::max(i * kWindowStep, q0) - q0;
                const int rb = std::min(i * kWindowStep + kWindow, q1) - q0;
                for (int j = j0; j < j1; ++j) {
                    const int ca = std::max(j * kWindowStep, p0) - p0;
                    const int cb = std::min(j * kWindowStep + kWindow, p1) - p0;
                    const double n = double((rb - ra) * (cb - ca));
                    const std::size_t w = (static_cast<std::size_t>(i) * windowsAcross + j) * 3;
                    for (int ch = 0; ch < 3; ++ch) {
                        double sx = 0;
                        for (int c = ca; c < cb; ++c) sx += down[c][rb][ch] - down[c][ra][ch];
                        const double sw = spreadWeight[w + ch], mw = meanWeight[w + ch];
                        const double a = difference[w + ch];
                        alpha[ch] += sw * (n - n * n / kWindowValues) + mw * n * n;
                        beta[ch] += sw * (2 * (n * was[static_cast<std::size_t>(ch)] - sx) -
                                          2 * a * n / kWindowValues) +
                                    2 * mw * a * n;
                    }
                }
            }
            std::size_t around[4];
            int aroundCount = 0;
            for (int k = 0; k < 4; ++k) {
                const int bx = cx - (k & 1), by = cy - k / 2;
                if (bx >= 0 && bx < blocksAcross && by >= 0 && by < blocksDown) {
                    around[aroundCount++] = blockAt(bx, by);
                }
            }
            double toneNow = 0;
            // A change d moves the blocks' CIELAB by at most reachOf . |d| in all.
            double reachOf[3] = {0, 0, 0};
            for (int k = 0; k < aroundCount; ++k) {
                toneNow += Norm(toneError[around[k]]);
                const LabJacobian& j = jacobian[around[k]];
                for (int ch = 0; ch < 3; ++ch) {
                    reachOf[ch] += (std::abs(j[0][static_cast<std::size_t>(ch)]) +
                                    std::abs(j[1][static_cast<std::size_t>(ch)]) +
                                    std::abs(j[2][static_cast<std::size_t>(ch)])) /
                                   4;
                }
            }
            int best = old;
            double bestGain = kLeastGain * toneNorm;
            for (const int c : nearLooks[static_cast<std::size_t>(old)]) {
                if (c < 0) break;
                const std::array<double, 3>& to = lookMeans[static_cast<std::size_t>(c)];
                const double d[3] = {to[0] - was[0], to[1] - was[1], to[2] - was[2]};
                double lost = 0;
                for (int ch = 0; ch < 3; ++ch) {
                    lost += alpha[ch] * d[ch] * d[ch] + beta[ch] * d[ch];
                }
                // The tone can fall by at most the change's own size in each block:
                // where even that does not pay, the tone need not be worked out.
                const double reach = reachOf[0] * std::abs(d[0]) + reachOf[1] * std::abs(d[1]) +
                                     reachOf[2] * std::abs(d[2]);
                if (-lost * structureNorm + reach * toneNorm <= bestGain) continue;
                double tone = 0;
                for (int k = 0; k < aroundCount; ++k) {
                    tone += Norm(moved(jacobian[around[k]], toneError[around[k]], d));
                }
                const double gain = -lost * structureNorm - (tone - toneNow) * toneNorm;
                if (gain > bestGain) {
                    bestGain = gain;
                    best = c;
                }
            }
            if (best == old) return;
            const std::array<double, 3>& to = lookMeans[static_cast<std::size_t>(best)];
            const double d[3] = {to[0] - was[0], to[1] - was[1], to[2] - was[2]};
            for (int i = i0; i < i1; ++i) {
                const int ra = std::max(i * kWindowStep, q0);
                const int rb = std::min(i * kWindowStep + kWindow, q1);
                for (int j = j0; j < j1; ++j) {
                    const int ca = std::max(j * kWindowStep, p0);
                    const int cb = std::min(j * kWindowStep + kWindow, p1);
                    const double n = double((rb - ra) * (cb - ca));
                    const std::size_t w = (static_cast<std::size_t>(i) * windowsAcross + j) * 3;
                    for (int ch = 0; ch < 3; ++ch) difference[w + ch] += n * d[ch];
                }
            }
            for (int k = 0; k < aroundCount; ++k) {
                toneError[around[k]] = moved(jacobian[around[k]], toneError[around[k]], d);
            }
            chosen[cell] = best;
        };
        const int stripes = (rows + kStripeRows - 1) / kStripeRows;
        for (int phase = 0; phase < 2; ++phase) {
            crew.run((stripes - phase + 1) / 2, [&](int item) {
                const int stripe = 2 * item + phase;
                for (int cy = stripe * kStripeRows; cy < std::min((stripe + 1) * kStripeRows, rows);
                     ++cy) {
                    for (int cx = 0; cx < columns; ++cx) visit(cx, cy);
                }
            });
        }
    }
}

}  // namespace karvo
