// Small drawing helpers shared by the Canvas view, the image views and the tools' overlays.
#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>

#include "engine/image.h"

class QPainter;

namespace karvo {

// A Colour as the window's 32-bit surfaces hold a pixel, 0xFFRRGGBB (QImage::Format_RGB32).
// Images are given to Qt in that format: one in the Image's own byte order it converts at
// every paint, on its threads for a large one.
constexpr std::uint32_t Rgb32Of(Colour c) {
    return 0xFF000000u | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
}

// The image in that format, for what is drawn many times over; each pixel a square of factor
// x factor pixels.
QImage Rgb32Copy(const Image& image, int factor = 1);

// Draws the part of the image (in its own pixels) with that part's corner at `at`, converted
// into `buffer`, which grows to the largest part asked for.
void DrawImagePart(QPainter& painter, QPoint at, const Image& image, const QRect& part,
                   QImage& buffer);

// White inside black, so that it shows on any Step: a selection, the brush.
void PaintOutline(QPainter& painter, const QRect& rect);
// Yellow dashes inside black: a floating block, told apart from a selection at a glance.
void PaintFloatingOutline(QPainter& painter, const QRect& rect);

}  // namespace karvo
