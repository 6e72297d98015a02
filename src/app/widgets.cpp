/*
 * Implements the image views and the coordinates label. ImageView paints its engine Image into the
 * exposed part of its frame over black, answers tooltip events through a position callback, and
 * sends clicks as control Events under its id. PaneView reports left-button presses, drags and
 * releases with the pointer's place in image pixels. CoordinatesLabel keeps the text it was given
 * and shows its carriage returns as line breaks.
 */
#include "app/widgets.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include "app/ids.h"
#include "app/painting.h"

namespace karvo {

ImageView::ImageView(const Image& image, QWidget* parent, int reportingId, EventSink sink)
    : QFrame(parent), image_(image), id_(reportingId), sink_(std::move(sink)) {
    // paintEvent covers the whole contents itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool ImageView::event(QEvent* event) {
    // Without a tipAt callback the event goes on to QFrame.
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
    // exposed is in widget coordinates; shifted by the contents' top-left it names the same area
    // in the image's pixels: an exposed rectangle at (5,5) under a 1-pixel border reads the image
    // from (4,4).
    const QRect exposed = event->rect().intersected(inside);
    DrawImagePart(painter, exposed.topLeft(), image_, exposed.translated(-inside.topLeft()),
                  shown_);
}

void ImageView::mousePressEvent(QMouseEvent* event) {
    // A view made without an id reports nothing.
    if (id_ < 0) return;
    const EventType type =
        event->button() == Qt::RightButton ? EventType::RightClick : EventType::Click;
    sink_(Event{EventKind::Control, id_, type});
}

void ImageView::mouseDoubleClickEvent(QMouseEvent*) {
    if (id_ >= 0) sink_(Event{EventKind::Control, id_, EventType::DoubleClick});
}

PaneView::PaneView(const Image& image, QWidget* parent, EventSink sink)
    : ImageView(image, parent), paneSink_(std::move(sink)) {}

void PaneView::report(QMouseEvent* event, EventType type) {
    // In the image's pixels: the frame's border is not part of it.
    const QPoint p = event->position().toPoint() - contentsRect().topLeft();
    // The last field tells whether the left button is still held.
    paneSink_(Event{EventKind::Control, kPreviewPaneId, type, p.x(), p.y(),
                    (event->buttons() & Qt::LeftButton) != 0});
}

void PaneView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) report(event, EventType::LeftPressed);
}

void PaneView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is reported like the first.
    mousePressEvent(event);
}

void PaneView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) report(event, EventType::PointerMoved);
}

void PaneView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) report(event, EventType::Released);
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
