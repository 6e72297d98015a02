#include "app/canvas_view.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>

#include "app/ids.h"
#include "app/painting.h"
#include "app/reference_image.h"
#include "engine/tools.h"

namespace karvo {

CanvasView::CanvasView(const Canvas& canvas, const Brush& brush, EventSink sink, QWidget* parent)
    : QWidget(parent), canvas_(canvas), brush_(brush), sink_(std::move(sink)) {
    setAttribute(Qt::WA_StaticContents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(kCanvasWidth, kCanvasHeight);
    setMouseTracking(true);  // for the outline; moves without a button are not reported
}

std::vector<QRect> CanvasView::outline() const {
    if (!brushShown_ || !pointer_ || (brush_.size == Brush::kSmallest && !brush_.symmetry.on())) {
        return {};
    }
    // One rectangle per square (a round brush: per row), the brush's and then its mirror
    // images', clipped as the brush is.
    const std::vector<CellSpan> rows = BrushRows({pointer_->x(), pointer_->y()}, brush_);
    const auto rect = [](const CellSpan& span) {
        return QRect(span.left * kTileWidth, span.top * kTileHeight, WidthOf(span) * kTileWidth,
                     HeightOf(span) * kTileHeight);
    };
    std::vector<QRect> rects;
    for (const CellSpan& row : rows) rects.push_back(rect(row));
    for (std::size_t image = 0; image < 3; ++image) {
        for (const CellSpan& row : rows) {
            const MirroredSpans images = MirroredSpansOf(brush_.symmetry, row);
            if (image >= images.count) break;
            const CellSpan clipped = ClipToPicture(images.spans[image]);
            if (!IsEmpty(clipped)) rects.push_back(rect(clipped));
        }
    }
    return rects;
}

void CanvasView::updateOutline() {
    for (const QRect& r : outline()) updateCanvasRect(r);
}

void CanvasView::pointAt(std::optional<QPoint> cell) {
    if (cell == pointer_) return;
    updateOutline();
    pointer_ = cell;
    updateOutline();
    if (hover_) hover_(pointer_);
}

void CanvasView::brushChanged() {
    update();  // the old outline may be anywhere it was
}

void CanvasView::showBrush(bool shown) {
    if (shown == brushShown_) return;
    updateOutline();
    brushShown_ = shown;
    updateOutline();
}

void CanvasView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    pointerAt_.reset();
    pointAt(std::nullopt);
}

void CanvasView::updateCell(int x, int y) {
    updateCanvasRect(QRect(x * kTileWidth, y * kTileHeight, kTileWidth, kTileHeight));
}

void CanvasView::setZoom(Zoom zoom) {
    if (zoom == zoom_) return;
    zoom_ = zoom;
    setFixedSize(ViewLength(kCanvasWidth, zoom_), ViewLength(kCanvasHeight, zoom_));
    update();
}

QPoint CanvasView::canvasPixelAt(QPoint viewPoint) const {
    return {CanvasCoordinate(viewPoint.x(), zoom_), CanvasCoordinate(viewPoint.y(), zoom_)};
}

QPointF CanvasView::canvasPointAt(QPointF viewPoint) const {
    return {CanvasPosition(viewPoint.x(), zoom_), CanvasPosition(viewPoint.y(), zoom_)};
}

QPointF CanvasView::viewPointOf(QPointF canvasPoint) const {
    return {ViewPosition(canvasPoint.x(), zoom_), ViewPosition(canvasPoint.y(), zoom_)};
}

void CanvasView::updateCanvasRect(const QRect& canvasRect) {
    if (canvasRect.isEmpty()) return;
    const PixelRun columns = ViewRunOf(canvasRect.left(), canvasRect.right(), zoom_);
    const PixelRun rows = ViewRunOf(canvasRect.top(), canvasRect.bottom(), zoom_);
    update(QRect(QPoint(columns.first, rows.first), QPoint(columns.last, rows.last)));
}

void CanvasView::pointerMovedTo(QPointF viewPoint) {
    const QPoint p = viewPoint.toPoint();
    if (!rect().contains(p)) {
        pointerAt_.reset();
        pointAt(std::nullopt);
        return;
    }
    pointerAt_ = viewPoint;
    const QPoint pixel = canvasPixelAt(p);
    const CellPos cell = CellUnderPointer(pixel.x(), pixel.y());
    pointAt(QPoint(cell.x, cell.y));
}

void CanvasView::setHandOnReference(bool on) {
    if (on == handOnReference_) return;
    handOnReference_ = on;
    if (on) {
        setCursor(Qt::OpenHandCursor);
    } else if (!draggingReference_) {
        unsetCursor();
    }
}

void CanvasView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect r = event->rect();
    const PixelRun columns = CanvasRunOf(r.left(), r.right(), zoom_);
    const PixelRun rows = CanvasRunOf(r.top(), r.bottom(), zoom_);
    const QRect exposed = QRect(QPoint(columns.first, rows.first), QPoint(columns.last, rows.last))
                              .intersected(QRect(0, 0, kCanvasWidth, kCanvasHeight));
    paintPicture(painter, r, exposed);
    // What lies over the picture is painted in Canvas pixels at 1:1, whatever the zoom.
    const double scale = static_cast<double>(zoom_.in) / zoom_.out;
    painter.setTransform(QTransform::fromScale(scale, scale));
    if (reference_) reference_->paint(painter, exposed);
    if (overlay_) overlay_(painter, exposed);
    if (brush_.round) {
        // The rows' union, so that the outline shows the round shape and no line inside it.
        QPainterPath shape;
        for (const QRect& row : outline()) shape.addRect(QRectF(row));
        shape = shape.simplified();
        // Pens twice as wide, clipped to the shape: only their inner halves show, so the rings
        // stay inside the rows that a move repaints, black outside white as on the square.
        const qreal width = std::max<qreal>(1.0, 1.0 / scale);
        painter.save();
        painter.setClipPath(shape, Qt::IntersectClip);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 4 * width));
        painter.drawPath(shape);
        painter.setPen(QPen(Qt::black, 2 * width));
        painter.drawPath(shape);
        painter.restore();
    } else {
        for (const QRect& square : outline()) PaintOutline(painter, square);
    }
}

namespace {

// Qt draws a part of one pixel as a fill of that pixel's colour, for which it takes the X byte
// of RGBX (always 0 here) as alpha: nothing would be drawn. A part one pixel wide is widened to
// two, within the image; the paint event's clip keeps the drawing where it was asked for.
QRect WiderThanOnePixel(QRect part, int imageWidth) {
    if (part.width() != 1) return part;
    return part.right() + 1 < imageWidth ? part.adjusted(0, 0, 1, 0) : part.adjusted(-1, 0, 0, 0);
}

}  // namespace

void CanvasView::paintPicture(QPainter& painter, const QRect& exposedView,
                              const QRect& exposedCanvas) {
    const QRect canvasRect = WiderThanOnePixel(exposedCanvas, kCanvasWidth);
    const Image& image = canvas_.drawn(canvasRect.top(), canvasRect.bottom());
    if (zoom_.in == zoom_.out) {
        painter.drawImage(canvasRect.topLeft(), QImageOver(image), canvasRect);
        return;
    }
    const QRect viewRect = WiderThanOnePixel(exposedView, width());
    if (zoom_.out > 1) {
        // Each view pixel is the average of its block, so that a shade reads as its blend.
        if (zoomedOut_.width() != viewRect.width() || zoomedOut_.height() != viewRect.height()) {
            zoomedOut_ = Image(viewRect.width(), viewRect.height());
        }
        AverageBlocks(image, zoom_.out, viewRect.left(), viewRect.top(), zoomedOut_);
        painter.drawImage(viewRect.topLeft(), QImageOver(zoomedOut_));
        return;
    }
    // In: each Canvas pixel a square of view pixels, nearest neighbour, so the dots stay crisp.
    // Only the rows shown go to Qt, which may convert what it is given before it scales.
    const QImage rows(reinterpret_cast<const uchar*>(image.row(canvasRect.top())), kCanvasWidth,
                      canvasRect.height(), kCanvasWidth * 4, QImage::Format_RGBX8888);
    painter.save();
    painter.scale(zoom_.in, zoom_.in);
    painter.drawImage(canvasRect.topLeft(), rows,
                      QRect(canvasRect.left(), 0, canvasRect.width(), canvasRect.height()));
    painter.restore();
}

void CanvasView::report(QMouseEvent* event, EventType type) {
    const QPoint p = canvasPixelAt(event->position().toPoint());
    sink_(Event{EventKind::Control, kCanvasId, type, p.x(), p.y(),
                (event->buttons() & Qt::LeftButton) != 0, (event->buttons() & Qt::RightButton) != 0,
                (event->modifiers() & Qt::ShiftModifier) != 0,
                (event->modifiers() & Qt::ControlModifier) != 0});
}

bool CanvasView::reportToReference(QMouseEvent* event, EventType type) {
    if (type == EventType::LeftPressed && handOnReference_ && !draggingReference_ &&
        event->buttons() == Qt::LeftButton) {
        draggingReference_ = true;
        setCursor(Qt::ClosedHandCursor);
    } else if (!draggingReference_) {
        return false;
    }
    const QPoint p = canvasPixelAt(event->position().toPoint());
    sink_(Event{EventKind::Control, kReferenceDragId, type, p.x(), p.y(),
                (event->buttons() & Qt::LeftButton) != 0});
    if (type == EventType::Released && !(event->buttons() & Qt::LeftButton)) {
        draggingReference_ = false;
        if (handOnReference_) {
            setCursor(Qt::OpenHandCursor);
        } else {
            unsetCursor();
        }
    }
    return true;
}

void CanvasView::wheelEvent(QWheelEvent* event) {
    const bool zooming = (event->modifiers() & Qt::ControlModifier) != 0;
    if (!zooming && !handOnReference_) {
        event->ignore();  // the scroll area scrolls
        return;
    }
    event->accept();
    pointerMovedTo(event->position());
    // A mouse turns 120 eighths of a degree a notch; a touchpad sends less, which adds up.
    wheelTurn_ += event->angleDelta().y();
    constexpr int kNotch = 120;
    while (wheelTurn_ >= kNotch || wheelTurn_ <= -kNotch) {
        const int step = wheelTurn_ > 0 ? 1 : -1;
        wheelTurn_ -= step * kNotch;
        Event notch{EventKind::Control, zooming ? kZoomWheelId : kReferenceScaleId,
                    EventType::Wheel};
        notch.wheelSteps = step;
        sink_(notch);
    }
}

void CanvasView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && reportToReference(event, EventType::LeftPressed)) {
        return;
    }
    if (draggingReference_) return;  // another button during the reference image's drag
    if (event->button() == Qt::LeftButton) report(event, EventType::LeftPressed);
    if (event->button() == Qt::RightButton) report(event, EventType::RightPressed);
    if (event->button() == Qt::MiddleButton) report(event, EventType::MiddlePressed);
}

void CanvasView::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void CanvasView::mouseMoveEvent(QMouseEvent* event) {
    pointerMovedTo(event->position());
    if (reportToReference(event, EventType::PointerMoved)) return;
    if (event->buttons() != Qt::NoButton) report(event, EventType::PointerMoved);
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event) {
    if (reportToReference(event, EventType::Released)) return;
    report(event, EventType::Released);
}

}  // namespace karvo
