// The zoom levels and the mapping between view pixels and Canvas pixels.
#include "engine/zoom.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace karvo {
namespace {

// Division rounded towards minus infinity, for positions left of or above the view.
int FloorDiv(int a, int b) {
    const int q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

int NextZoomLevel(int level, int direction) {
    const int last = static_cast<int>(kZoomLevels.size()) - 1;
    return std::clamp(level + (direction > 0 ? 1 : direction < 0 ? -1 : 0), 0, last);
}

std::string ZoomText(Zoom zoom) {
    if (zoom.in == zoom.out) return {};
    if (zoom.out == 1) return std::to_string(zoom.in) + "x";
    return std::to_string(zoom.in) + "/" + std::to_string(zoom.out) + "x";
}

int WholePixelFactor(double devicePixelRatio) {
    // 192 dpi over 96 may come out a hair under 2.
    const double whole = std::floor(devicePixelRatio + 1e-6);
    return whole < 1 ? 1 : static_cast<int>(whole);
}

Zoom DeviceZoom(Zoom zoom, int factor) {
    const int in = zoom.in * factor, out = zoom.out;
    const int common = std::gcd(in, out);
    const Zoom reduced{in / common, out / common};
    if (reduced.in == 1 || reduced.out == 1) return reduced;
    if (reduced.in > reduced.out) return {reduced.in / reduced.out, 1};
    return {1, (reduced.out + reduced.in - 1) / reduced.in};
}

int CanvasCoordinate(int viewCoordinate, Zoom zoom) {
    return FloorDiv(viewCoordinate * zoom.out, zoom.in);
}

PixelRun CanvasRunOf(int viewFirst, int viewLast, Zoom zoom) {
    if (viewLast < viewFirst) return {};
    // View pixel v covers the Canvas from v x out / in up to, not including, (v + 1) x out / in.
    return {FloorDiv(viewFirst * zoom.out, zoom.in),
            FloorDiv((viewLast + 1) * zoom.out + zoom.in - 1, zoom.in) - 1};
}

PixelRun ViewRunOf(int canvasFirst, int canvasLast, Zoom zoom) {
    return CanvasRunOf(canvasFirst, canvasLast, Zoom{zoom.out, zoom.in});
}

void AverageBlocks(const Image& source, int factor, int left, int top, Image& out) {
    const int width = out.width();
    // Per output pixel: red and blue share one sum, 16 bits apart, green has its own. At most
    // 16 values of 255 are added (factor 4), well inside each 16-bit lane.
    std::vector<std::uint32_t> redBlue(static_cast<std::size_t>(width));
    std::vector<std::uint32_t> green(static_cast<std::size_t>(width));
    const int count = factor * factor;
    // Only whole blocks are averaged: those past an edge of the source stay black.
    const int sourceLeft = left * factor;
    const int whole = std::clamp((source.width() - sourceLeft) / factor, 0, width);
    for (int y = 0; y < out.height(); ++y) {
        Colour* target = out.row(y);
        const int sourceTop = (top + y) * factor;
        if (sourceLeft < 0 || sourceTop < 0 || sourceTop + factor > source.height()) {
            std::fill_n(target, width, kBlack);
            continue;
        }
        std::fill(redBlue.begin(), redBlue.end(), 0u);
        std::fill(green.begin(), green.end(), 0u);
        for (int i = 0; i < factor; ++i) {
            const Colour* row = source.row(sourceTop + i) + sourceLeft;
            for (int x = 0; x < whole; ++x) {
                for (int j = 0; j < factor; ++j) {
                    const Colour c = row[x * factor + j];
                    redBlue[static_cast<std::size_t>(x)] += c & 0x00FF00FFu;
                    green[static_cast<std::size_t>(x)] += (c >> 8) & 0xFFu;
                }
            }
        }
        for (int x = 0; x < whole; ++x) {
            const std::uint32_t rb = redBlue[static_cast<std::size_t>(x)];
            target[x] = PackColour(static_cast<int>((rb & 0xFFFFu) / count),
                                   static_cast<int>(green[static_cast<std::size_t>(x)] / count),
                                   static_cast<int>((rb >> 16) / count));
        }
        std::fill(target + whole, target + width, kBlack);
    }
}

}  // namespace karvo
