#include "app/widgets.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include "app/ids.h"
#include "engine/tools.h"
#include "model/shade_masks.h"

namespace karvo {

QImage QImageOver(const Image& image) {
    return QImage(reinterpret_cast<const uchar*>(image.pixels().data()), image.width(),
                  image.height(), image.width() * 4, QImage::Format_RGBX8888);
}

CanvasView::CanvasView(const Canvas& canvas, const Brush& brush, EventSink sink, QWidget* parent)
    : QWidget(parent), canvas_(canvas), brush_(brush), sink_(std::move(sink)) {
    setAttribute(Qt::WA_StaticContents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(kCanvasWidth, kCanvasHeight);
    setMouseTracking(true);  // for the outline; moves without a button are not reported
}

std::vector<QRect> CanvasView::outline() const {
    if (!pointer_ || (brush_.size == Brush::kSmallest && !brush_.mirror)) return {};
    // One rectangle per square: the brush's, and its mirror image.
    const CellSpan s = BrushSquare({pointer_->x(), pointer_->y()}, brush_.size);
    const auto columns = [&](int left, int right) {
        return QRect(left * kTileWidth, s.top * kTileHeight, (right - left + 1) * kTileWidth,
                     (s.bottom - s.top + 1) * kTileHeight);
    };
    std::vector<QRect> rects{columns(s.left, s.right)};
    if (brush_.mirror) {
        rects.push_back(columns(kVisibleColumns - 1 - s.right, kVisibleColumns - 1 - s.left));
    }
    return rects;
}

void CanvasView::updateOutline() {
    for (const QRect& r : outline()) update(r);
}

void CanvasView::pointAt(std::optional<QPoint> cell) {
    if (cell == pointer_) return;
    updateOutline();
    pointer_ = cell;
    updateOutline();
}

void CanvasView::brushChanged() {
    update();  // the old outline may be anywhere it was
}

void CanvasView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    pointAt(std::nullopt);
}

void CanvasView::updateCell(int x, int y) {
    update(x * kTileWidth, y * kTileHeight, kTileWidth, kTileHeight);
}

void CanvasView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect r = event->rect();
    painter.drawImage(r.topLeft(), QImageOver(canvas_.drawn(r.top(), r.bottom())), r);
    // White inside black, so that it shows on any Step.
    for (const QRect& square : outline()) {
        painter.setPen(Qt::black);
        painter.drawRect(square.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::white);
        painter.drawRect(square.adjusted(1, 1, -2, -2));
    }
}

void CanvasView::report(QMouseEvent* event, EventType type) {
    const QPoint p = event->position().toPoint();
    sink_(Event{EventKind::Control, kCanvasId, type, p.x(), p.y(),
                (event->buttons() & Qt::LeftButton) != 0,
                (event->buttons() & Qt::RightButton) != 0});
}

void CanvasView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) report(event, EventType::LeftPressed);
    if (event->button() == Qt::RightButton) report(event, EventType::RightPressed);
    if (event->button() == Qt::MiddleButton) report(event, EventType::MiddlePressed);
}

void CanvasView::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void CanvasView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (rect().contains(p)) {
        const CellPos cell = CellUnderPointer(p.x(), p.y());
        pointAt(QPoint(cell.x, cell.y));
    } else {
        pointAt(std::nullopt);
    }
    if (event->buttons() != Qt::NoButton) report(event, EventType::PointerMoved);
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event) {
    report(event, EventType::Released);
}

ImageView::ImageView(const Image& image, QWidget* parent, int reportingId, EventSink sink)
    : QFrame(parent), image_(image), id_(reportingId), sink_(std::move(sink)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool ImageView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && tipAt_) {
        const auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), tipAt_(help->pos()), this);
        return true;
    }
    return QFrame::event(event);
}

void ImageView::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect inside = contentsRect();
    painter.fillRect(inside, Qt::black);  // where the image is smaller than the view
    painter.setClipRect(inside);
    painter.drawImage(inside.topLeft(), QImageOver(image_));
}

void ImageView::mousePressEvent(QMouseEvent* event) {
    if (id_ < 0) return;
    const EventType type =
        event->button() == Qt::RightButton ? EventType::RightClick : EventType::Click;
    sink_(Event{EventKind::Control, id_, type});
}

void ImageView::mouseDoubleClickEvent(QMouseEvent*) {
    if (id_ >= 0) sink_(Event{EventKind::Control, id_, EventType::DoubleClick});
}

CoordinatesLabel::CoordinatesLabel(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextFormat(Qt::PlainText);
}

void CoordinatesLabel::setCoordinates(const std::string& text) {
    text_ = text;
    setText(QString::fromStdString(text).replace('\r', '\n'));
}

}  // namespace karvo
