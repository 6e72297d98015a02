// The program's own widgets. Each shows an engine Image as it is (no copy) and turns what
// the user does into Events for the routing table.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/event.h"
#include "engine/image.h"
#include "engine/render.h"
#include "engine/shading_state.h"

namespace karvo {

using EventSink = std::function<void(const Event&)>;

// A QImage over the Image's own buffer; valid while the Image keeps its size.
QImage QImageOver(const Image& image);

// The 640 x 16000 drawing surface. It reports presses of the left, right and middle buttons
// (a double click as a press), releases and moves while a button is held; Qt keeps delivering moves
// to it while a button is down, also outside it, so those positions reach the clamps.
// While the brush is larger than one Cell, or mirrored, an outline of what it covers follows
// the pointer: painted over the image, never into it.
class CanvasView : public QWidget {
  public:
    CanvasView(const Canvas& canvas, const Brush& brush, EventSink sink, QWidget* parent);
    void updateCell(int x, int y);
    // The brush has changed: the outline is drawn anew.
    void brushChanged();
    // The rectangles of the outline as the view paints it now; none when it shows none.
    std::vector<QRect> outline() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void report(QMouseEvent* event, EventType type);
    void pointAt(std::optional<QPoint> cell);
    void updateOutline();
    const Canvas& canvas_;
    const Brush& brush_;
    EventSink sink_;
    std::optional<QPoint> pointer_;  // the Cell under the pointer, while it is over the view
};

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
    int id_;
    EventSink sink_;
    std::function<QString(QPoint)> tipAt_;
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
