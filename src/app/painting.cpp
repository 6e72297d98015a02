#include "app/painting.h"

#include <QPainter>
#include <algorithm>

namespace karvo {

QImage QImageOver(const Image& image) {
    return QImage(reinterpret_cast<const uchar*>(image.pixels().data()), image.width(),
                  image.height(), image.width() * 4, QImage::Format_RGBX8888);
}

void PaintOutline(QPainter& painter, const QRect& rect) {
    if (rect.isEmpty()) return;
    // Rings of whole pixels, filled rather than stroked, so that a zoomed view scales them as
    // it scales the pixels under them; zoomed out, a ring stays one pixel of the view wide.
    const qreal width = std::max<qreal>(1.0, 1.0 / painter.worldTransform().m11());
    const auto ring = [&](const QRectF& r, const QColor& colour) {
        painter.fillRect(QRectF(r.left(), r.top(), r.width(), width), colour);
        painter.fillRect(QRectF(r.left(), r.bottom() - width, r.width(), width), colour);
        painter.fillRect(QRectF(r.left(), r.top(), width, r.height()), colour);
        painter.fillRect(QRectF(r.right() - width, r.top(), width, r.height()), colour);
    };
    const QRectF outer(rect);
    ring(outer, Qt::black);
    ring(outer.adjusted(width, width, -width, -width), Qt::white);
}

void PaintFloatingOutline(QPainter& painter, const QRect& rect) {
    if (rect.isEmpty()) return;
    const qreal width = std::max<qreal>(1.0, 1.0 / painter.worldTransform().m11());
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
    ring(outer, Qt::black);
    ring(r, Qt::black);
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
