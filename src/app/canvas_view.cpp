#include "app/canvas_view.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/ids.h"
#include "app/painting.h"
#include "app/reference_image.h"
#include "engine/tools.h"

namespace karvo {
namespace {

// A length of the display's pixels in the window's units, rounded up: the view holds all of it.
int WindowLength(int deviceLength, double ratio) {
    return static_cast<int>(std::ceil(deviceLength / ratio - 1e-9));
}

// The pixels a rectangle between two corners touches, the far corner excluded; a hair wider
// than exact, so that a rounding error never leaves a pixel out.
QRect TouchedPixels(QPointF first, QPointF end) {
    constexpr double kHair = 1e-6;
    return QRect(QPoint(static_cast<int>(std::floor(first.x() + kHair)),
                        static_cast<int>(std::floor(first.y() + kHair))),
                 QPoint(static_cast<int>(std::ceil(end.x() - kHair)) - 1,
                        static_cast<int>(std::ceil(end.y() - kHair)) - 1));
}

}  // namespace

CanvasView::CanvasView(const Canvas& canvas, const Brush& brush, EventSink sink, QWidget* parent)
    : QWidget(parent), canvas_(canvas), brush_(brush), sink_(std::move(sink)) {
    setAttribute(Qt::WA_StaticContents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    applySize();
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
    applySize();
    update();
}

void CanvasView::applySize() {
    const double ratio = devicePixelRatioF();
    device_ = DeviceZoom(zoom_, WholePixelFactor(ratio));
    setFixedSize(WindowLength(ViewLength(kCanvasWidth, device_), ratio),
                 WindowLength(ViewLength(kCanvasHeight, device_), ratio));
}

bool CanvasView::event(QEvent* event) {
    // On a screen of another scale the view takes the size and the pixels of that one.
    if (event->type() == QEvent::ScreenChangeInternal) {
        applySize();
        update();
    }
    return QWidget::event(event);
}

CanvasView::DeviceGrid CanvasView::grid() const {
    DeviceGrid grid;
    grid.ratio = devicePixelRatioF();
    if (grid.ratio == 1) return grid;
    // Qt paints the window's pixel p on the display's pixels from p x ratio, rounded to the
    // nearest: the view's corner lands on the one nearest its own position times the ratio.
    const QPointF corner = QPointF(mapTo(window(), QPoint(0, 0))) * grid.ratio;
    grid.shift = QPointF(qRound(corner.x()), qRound(corner.y())) - corner;
    return grid;
}

QRect CanvasView::deviceRect() const {
    return {0, 0, ViewLength(kCanvasWidth, device_), ViewLength(kCanvasHeight, device_)};
}

QPointF CanvasView::pointOf(const QSinglePointEvent* event) const {
    if (devicePixelRatioF() == 1) return event->position();
    // Qt hands a widget its event's point in whole units of the window, which the display's
    // pixels do not fall on at 125 % or 150 %; the point in the window it was taken from lies
    // on them. An event made elsewhere, whose point in the window is not that, keeps its own.
    const QPointF exact = event->scenePosition() - QPointF(mapTo(window(), QPoint(0, 0)));
    const QPointF given = event->position();
    constexpr double kHalf = 0.5 + 1e-9;
    if (std::abs(exact.x() - given.x()) <= kHalf && std::abs(exact.y() - given.y()) <= kHalf) {
        return exact;
    }
    return given;
}

QPoint CanvasView::pixelUnder(QPointF viewPoint) const {
    // A point of the window (a scroll bar's value) is taken at the display's pixel nearest it.
    const QPointF device = grid().devicePoint(viewPoint);
    return {CanvasCoordinate(qRound(device.x()), device_),
            CanvasCoordinate(qRound(device.y()), device_)};
}

QPointF CanvasView::canvasPointAt(QPointF viewPoint) const {
    const QPointF device = grid().devicePoint(viewPoint);
    return {CanvasPosition(device.x(), device_), CanvasPosition(device.y(), device_)};
}

QPointF CanvasView::viewPointOf(QPointF canvasPoint) const {
    return grid().viewPoint(
        {ViewPosition(canvasPoint.x(), device_), ViewPosition(canvasPoint.y(), device_)});
}

void CanvasView::updateCanvasRect(const QRect& canvasRect) {
    if (canvasRect.isEmpty()) return;
    const PixelRun columns = ViewRunOf(canvasRect.left(), canvasRect.right(), device_);
    const PixelRun rows = ViewRunOf(canvasRect.top(), canvasRect.bottom(), device_);
    const DeviceGrid grid = this->grid();
    if (grid.ratio == 1) {
        update(QRect(QPoint(columns.first, rows.first), QPoint(columns.last, rows.last)));
        return;
    }
    // Every pixel of the window that holds a part of those of the display.
    update(TouchedPixels(grid.viewPoint(QPointF(columns.first, rows.first)),
                         grid.viewPoint(QPointF(columns.last + 1, rows.last + 1))));
}

void CanvasView::pointerMovedTo(QPointF viewPoint) {
    const QPoint p = viewPoint.toPoint();
    if (!rect().contains(p)) {
        pointerAt_.reset();
        pointAt(std::nullopt);
        return;
    }
    pointerAt_ = viewPoint;
    const QPoint pixel = pixelUnder(viewPoint);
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
    // One rectangle of the region at a time: under a clip of several rectangles Qt draws an
    // image span by span, many times slower and on its threads.
    for (const QRect& part : event->region()) {
        painter.resetTransform();
        painter.setClipRect(part);
        paintPart(painter, part);
    }
}

QRect CanvasView::canvasRectUnder(const QRect& deviceRect) const {
    const PixelRun columns = CanvasRunOf(deviceRect.left(), deviceRect.right(), device_);
    const PixelRun rows = CanvasRunOf(deviceRect.top(), deviceRect.bottom(), device_);
    return QRect(QPoint(columns.first, rows.first), QPoint(columns.last, rows.last))
        .intersected(QRect(0, 0, kCanvasWidth, kCanvasHeight));
}

void CanvasView::paintPart(QPainter& painter, QRect r) {
    // From here on the painter works in the display's pixels, from the one at the corner.
    QTransform toView;
    if (const DeviceGrid grid = this->grid(); grid.ratio != 1) {
        r = TouchedPixels(grid.devicePoint(r.topLeft()),
                          grid.devicePoint(QPointF(r.right() + 1, r.bottom() + 1)));
        toView = QTransform(1 / grid.ratio, 0, 0, 1 / grid.ratio, grid.shift.x() / grid.ratio,
                            grid.shift.y() / grid.ratio);
        painter.setWorldTransform(toView);
        // Past the Canvas's last pixel, a part of one of the window's: its background.
        const QRegion beyond = QRegion(r) - QRegion(deviceRect());
        for (const QRect& part : beyond) painter.fillRect(part, palette().window());
    }
    const QRect exposed = canvasRectUnder(r);
    QRegion bare(r);
    if (covered_) {
        // Only the display's pixels that show nothing but covered Canvas pixels.
        const QRect c = covered_().intersected(QRect(0, 0, kCanvasWidth, kCanvasHeight));
        if (!c.isEmpty()) {
            const auto inside = [this](int first, int last) {
                return PixelRun{(first * device_.in + device_.out - 1) / device_.out,
                                (last + 1) * device_.in / device_.out - 1};
            };
            const PixelRun columns = inside(c.left(), c.right());
            const PixelRun rows = inside(c.top(), c.bottom());
            bare -= QRect(QPoint(columns.first, rows.first), QPoint(columns.last, rows.last));
        }
    }
    for (const QRect& piece : bare) paintPicture(painter, piece, canvasRectUnder(piece));
    // What lies over the picture is painted in Canvas pixels at 1:1, whatever the zoom.
    const double scale = static_cast<double>(device_.in) / device_.out;
    painter.setTransform(QTransform::fromScale(scale, scale) * toView);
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

void CanvasView::paintPicture(QPainter& painter, const QRect& exposedView,
                              const QRect& exposedCanvas) {
    // The exposed part is made here, once, in the backing store's own format, so that Qt only
    // copies it: given the Canvas's RGBX rows, it converts and scales them on its threads at
    // every paint.
    const QRect view = exposedView.intersected(deviceRect());
    if (view.isEmpty() || exposedCanvas.isEmpty()) return;
    if (shown_.width() < view.width() || shown_.height() < view.height()) {
        shown_ = QImage(std::max(shown_.width(), view.width()),
                        std::max(shown_.height(), view.height()), QImage::Format_RGB32);
    }
    const Image& image = canvas_.drawn(exposedCanvas.top(), exposedCanvas.bottom());
    const auto target = [&](int viewY) {
        return reinterpret_cast<std::uint32_t*>(shown_.scanLine(viewY - view.top()));
    };
    if (device_.out > 1) {
        // Each view pixel is the average of its block, so that a shade reads as its blend.
        if (zoomedOut_.width() != view.width() || zoomedOut_.height() != view.height()) {
            zoomedOut_ = Image(view.width(), view.height());
        }
        AverageBlocks(image, device_.out, view.left(), view.top(), zoomedOut_);
        for (int y = view.top(); y <= view.bottom(); ++y) {
            const Colour* averaged = zoomedOut_.row(y - view.top());
            std::transform(averaged, averaged + view.width(), target(y), Rgb32Of);
        }
    } else {
        // In: each Canvas pixel a square of view pixels, nearest neighbour, so the dots stay
        // crisp. A view row is made once and copied to the others of its Canvas row.
        const int in = device_.in;
        for (int y = view.top(); y <= view.bottom(); ++y) {
            std::uint32_t* out = target(y);
            if (y > view.top() && y / in == (y - 1) / in) {
                std::copy_n(target(y - 1), view.width(), out);
                continue;
            }
            const Colour* row = image.row(y / in);
            if (in == 1) {
                std::transform(row + view.left(), row + view.right() + 1, out, Rgb32Of);
                continue;
            }
            for (int x = view.left(); x <= view.right();) {
                const std::uint32_t pixel = Rgb32Of(row[x / in]);
                const int end = std::min(view.right() + 1, (x / in + 1) * in);
                out = std::fill_n(out, end - x, pixel);
                x = end;
            }
        }
    }
    painter.drawImage(view.topLeft(), shown_, QRect(QPoint(0, 0), view.size()));
}

void CanvasView::report(QMouseEvent* event, EventType type) {
    const QPoint p = pixelUnder(pointOf(event));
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
    const QPoint p = pixelUnder(pointOf(event));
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
    pointerMovedTo(pointOf(event));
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
    pointerMovedTo(pointOf(event));
    if (reportToReference(event, EventType::PointerMoved)) return;
    if (event->buttons() != Qt::NoButton) report(event, EventType::PointerMoved);
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event) {
    if (reportToReference(event, EventType::Released)) return;
    report(event, EventType::Released);
}

}  // namespace karvo
