// The program's image views and its label. Each view shows an engine Image as it is (no copy)
// and turns what the user does into Events for the routing table; the Canvas has its own
// view (canvas_view.h).
#pragma once

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <functional>
#include <string>

#include "app/event.h"
#include "engine/image.h"

namespace karvo {

// An image view, optionally framed; with an id it reports clicks, right clicks and double
// clicks as control events of that id.
class ImageView : public QFrame {
  public:
    ImageView(const Image& image, QWidget* parent, int reportingId = -1, EventSink sink = {});
    // A tooltip that depends on where the pointer is over the view.
    void setTipAt(std::function<QString(QPoint)> tipAt) { tipAt_ = std::move(tipAt); }

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    const Image& image_;
    QImage shown_;  // the part the last repaint showed, as Qt copies it
    int id_;
    EventSink sink_;
    std::function<QString(QPoint)> tipAt_;
};

// The preview pane: a press of the left button, the drag that follows and its release are
// reported with the pointer's place over the pane's image, in its pixels.
class PaneView : public ImageView {
  public:
    PaneView(const Image& image, QWidget* parent, EventSink sink);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void report(QMouseEvent* event, EventType type);
    EventSink paneSink_;
};

// A static text whose text may hold carriage returns; they are shown as line breaks.
class CoordinatesLabel : public QLabel {
  public:
    explicit CoordinatesLabel(QWidget* parent);
    void setCoordinates(const std::string& text);
    const std::string& coordinates() const { return text_; }

  private:
    std::string text_;
};

}  // namespace karvo
