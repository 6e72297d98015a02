/*
 * Turns the engine's Image pixels into Qt's 32-bit RGB form for drawing, and paints plain and
 * dashed rectangle outlines over a view. Rgb32Copy builds a whole enlarged copy. DrawImagePart
 * converts only the requested part into a buffer the caller keeps, which grows to the largest part
 * seen and is then reused. The outlines are filled strips whose width comes from the painter's
 * horizontal scale, so they stay at least one display pixel wide when zoomed out.
 */
#include "app/painting.h"

#include <QPainter>
#include <algorithm>

namespace karvo {
namespace {

// Writes part's rows into the top-left of to, converting each pixel with Rgb32Of. The caller must
// supply a to at least part's size and a part lying inside image; DrawImagePart clips before
// calling.
void CopyRows(const Image& image, const QRect& part, QImage& to) {
    for (int y = 0; y < part.height(); ++y) {
        const Colour* row = image.row(part.top() + y) + part.left();
        std::transform(row, row + part.width(), reinterpret_cast<std::uint32_t*>(to.scanLine(y)),
                       Rgb32Of);
    }
}

}  // namespace

// Each source pixel becomes a factor-by-factor block: a 2×1 image with factor 3 gives 6×3. Only
// the first row of each band is converted, and the other factor−1 rows copy it.
QImage Rgb32Copy(const Image& image, int factor) {
    QImage copy(image.width() * factor, image.height() * factor, QImage::Format_RGB32);
    const auto line = [&](int y) { return reinterpret_cast<std::uint32_t*>(copy.scanLine(y)); };
    for (int y = 0; y < image.height(); ++y) {
        std::uint32_t* out = line(y * factor);
        const Colour* row = image.row(y);
        for (int x = 0; x < image.width(); ++x) {
            std::fill_n(out + x * factor, factor, Rgb32Of(row[x]));
        }
        for (int i = 1; i < factor; ++i) std::copy_n(out, copy.width(), line(y * factor + i));
    }
    return copy;
}

void DrawImagePart(QPainter& painter, QPoint at, const Image& image, const QRect& part,
                   QImage& buffer) {
    // Clipping first keeps CopyRows inside the image; a part wholly outside the image draws
    // nothing.
    const QRect inside = part.intersected(QRect(0, 0, image.width(), image.height()));
    if (inside.isEmpty()) return;
    // The buffer only grows, each side to the larger of the two sizes, so parts of varied sizes
    // settle on one allocation.
    if (buffer.width() < inside.width() || buffer.height() < inside.height()) {
        buffer = QImage(std::max(buffer.width(), inside.width()),
                        std::max(buffer.height(), inside.height()), QImage::Format_RGB32);
    }
    CopyRows(image, inside, buffer);
    // The offset puts the part's own top-left at at: a part starting at x −5 is clipped to start
    // at 0, so drawing begins 5 pixels right of at. The source rectangle takes only inside's size,
    // because the buffer may be bigger.
    painter.drawImage(at + (inside.topLeft() - part.topLeft()), buffer,
                      QRect(QPoint(0, 0), inside.size()));
}

void PaintOutline(QPainter& painter, const QRect& rect) {
    if (rect.isEmpty()) return;
    // Rings of whole pixels, filled rather than stroked, so that a zoomed view scales them as
    // it scales the pixels under them; zoomed out, a ring stays one pixel of the display wide.
    const qreal width = std::max<qreal>(1.0, 1.0 / painter.deviceTransform().m11());
    // A view repaints a drag's changes in several small parts: a side none of them touches
    // costs nothing.
    const QRectF clip = painter.hasClipping() ? painter.clipBoundingRect() : QRectF();
    // An empty clip stands for no clipping, so every strip is painted.
    const auto fill = [&](const QRectF& r, const QColor& colour) {
        if (clip.isEmpty() || clip.intersects(r)) painter.fillRect(r, colour);
    };
    const auto ring = [&](const QRectF& r, const QColor& colour) {
        fill(QRectF(r.left(), r.top(), r.width(), width), colour);
        fill(QRectF(r.left(), r.bottom() - width, r.width(), width), colour);
        fill(QRectF(r.left(), r.top(), width, r.height()), colour);
        fill(QRectF(r.right() - width, r.top(), width, r.height()), colour);
    };
    // At a scale of 4 the width is one Canvas pixel, which is four display pixels; at 0.5 it is
    // two Canvas pixels, one display pixel. The white ring is inset by that width, inside the
    // black one.
    const QRectF outer(rect);
    ring(outer, Qt::black);
    ring(outer.adjusted(width, width, -width, -width), Qt::white);
}

void PaintFloatingOutline(QPainter& painter, const QRect& rect) {
    if (rect.isEmpty()) return;
    const qreal width = std::max<qreal>(1.0, 1.0 / painter.deviceTransform().m11());
    // Dashes of four Canvas pixels, or of four view pixels when zoomed out further.
    const qreal dash = 4 * width;
    const QColor yellow(0xFF, 0xFF, 0x55);
    const QRectF outer(rect);
    const QRectF r = outer.adjusted(width, width, -width, -width);
    const auto ring = [&](const QRectF& at, const QColor& colour) {
        painter.fillRect(QRectF(at.left(), at.top(), at.width(), width), colour);
        painter.fillRect(QRectF(at.left(), at.bottom() - width, at.width(), width), colour);
        painter.fillRect(QRectF(at.left(), at.top(), width, at.height()), colour);
        painter.fillRect(QRectF(at.right() - width, at.top(), width, at.height()), colour);
    };
    // Both rings are black. The inner one is then partly painted over with yellow dashes, so the
    // gaps between the dashes show black.
    ring(outer, Qt::black);
    ring(r, Qt::black);
    // Dashes start every two dash lengths from the inner ring's corner: with width 1 they cover
    // 0–4, 8–12 and so on, and the last one is cut short at the far edge.
    for (qreal x = r.left(); x < r.right(); x += 2 * dash) {
        const qreal w = std::min(dash, r.right() - x);
        painter.fillRect(QRectF(x, r.top(), w, width), yellow);
        painter.fillRect(QRectF(x, r.bottom() - width, w, width), yellow);
    }
    for (qreal y = r.top(); y < r.bottom(); y += 2 * dash) {
        const qreal h = std::min(dash, r.bottom() - y);
        painter.fillRect(QRectF(r.left(), y, width, h), yellow);
        painter.fillRect(QRectF(r.right() - width, y, width, h), yellow);
    }
}

}  // namespace karvo
