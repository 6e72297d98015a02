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

}  // namespace karvo
