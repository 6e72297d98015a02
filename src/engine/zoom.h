// The zoom levels of the Canvas view and the arithmetic between the view's pixels and the
// Canvas's. Every level is a whole multiple or a whole fraction, so both ways map exactly.
#pragma once

#include <array>
#include <string>

#include "engine/image.h"

namespace karvo {

// View pixels = Canvas pixels x in / out; one of the two is 1.
struct Zoom {
    int in = 1;
    int out = 1;
    bool operator==(const Zoom&) const = default;
};

inline constexpr std::array<Zoom, 6> kZoomLevels{{{1, 4}, {1, 2}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}};
inline constexpr int kOneToOneLevel = 2;  // the index of 1:1 in kZoomLevels

// The level one step in (+1) or out (-1) from a level, held at the ends.
int NextZoomLevel(int level, int direction);

// "2x", "1/4x"; empty at 1:1.
std::string ZoomText(Zoom zoom);

// A length of whole Canvas pixels in view pixels. Every level gives whole view pixels for
// the Canvas's 640 x 16000 and for a Cell's 8 x 16 from 1/2 up.
constexpr int ViewLength(int canvasLength, Zoom zoom) {
    return canvasLength * zoom.in / zoom.out;
}

// On a display that scales, a whole number of its pixels per Canvas pixel at 1:1: the
// scale rounded down (125 % and 150 % give 1), so that the Canvas is never wider there than
// its place at 100 %; never less than 1.
int WholePixelFactor(double devicePixelRatio);

// The zoom in the display's own pixels, each Canvas pixel factor of them wide at 1:1. Where
// that is neither a whole multiple nor a whole fraction (3 x 1/2), it is rounded to the
// smaller view, so that every Canvas pixel stays a whole number of pixels or a whole block.
Zoom DeviceZoom(Zoom zoom, int factor);

// The Canvas pixel under a view pixel, rounded down, so that a point left of or above the
// view stays outside the Canvas and reaches its clamps.
int CanvasCoordinate(int viewCoordinate, Zoom zoom);

// Positions between pixels, for keeping a point of the Canvas in place while zooming.
constexpr double CanvasPosition(double viewPosition, Zoom zoom) {
    return viewPosition * zoom.out / zoom.in;
}
constexpr double ViewPosition(double canvasPosition, Zoom zoom) {
    return canvasPosition * zoom.in / zoom.out;
}

// The pixels first..last (both included) on the other side of the zoom: the smallest run
// that covers them whole.
struct PixelRun {
    int first = 0;
    int last = -1;
    bool operator==(const PixelRun&) const = default;
};
PixelRun CanvasRunOf(int viewFirst, int viewLast, Zoom zoom);
PixelRun ViewRunOf(int canvasFirst, int canvasLast, Zoom zoom);

// Zoomed out by factor: pixel (x, y) of out is the per-channel average (truncated) of the
// factor x factor block of source whose corner is factor x (left + x, top + y), so a shade
// shows as its blend. A block that does not lie whole inside source gives black.
void AverageBlocks(const Image& source, int factor, int left, int top, Image& out);

}  // namespace karvo
