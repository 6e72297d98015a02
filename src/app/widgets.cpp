#include "app/widgets.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include "app/ids.h"
#include "model/shade_masks.h"

namespace karvo {

QImage QImageOver(const Image& image) {
    return QImage(reinterpret_cast<const uchar*>(image.pixels().data()), image.width(),
                  image.height(), image.width() * 4, QImage::Format_RGBX8888);
}

CanvasView::CanvasView(const Canvas& canvas, EventSink sink, QWidget* parent)
    : QWidget(parent), canvas_(canvas), sink_(std::move(sink)) {
    setAttribute(Qt::WA_StaticContents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(kCanvasWidth, kCanvasHeight);
}

void CanvasView::updateCell(int x, int y) {
    update(x * kTileWidth, y * kTileHeight, kTileWidth, kTileHeight);
}

void CanvasView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect r = event->rect();
    painter.drawImage(r.topLeft(), QImageOver(canvas_.drawn(r.top(), r.bottom())), r);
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
    report(event, EventType::PointerMoved);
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
