// The Canvas view: the 640 x 16000 drawing surface, zoomed, with the brush's outline and what
// the tools and the reference image show over it.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "app/event.h"
#include "engine/image.h"
#include "engine/render.h"
#include "engine/shading_state.h"
#include "engine/zoom.h"

class QPainter;
class QSinglePointEvent;

namespace karvo {

class ReferenceImage;

// The 640 x 16000 drawing surface. It reports presses of the left, right and middle buttons
// (a double click as a press), releases and moves while a button is held; Qt keeps delivering moves
// to it while a button is down, also outside it, so those positions reach the clamps.
// While the brush is larger than one Cell, or mirrored, an outline of what it covers follows
// the pointer: painted over the image, never into it.
// The view zooms: it is the Canvas's size times the zoom, and maps every point of its own to
// a Canvas pixel at 1:1 before anything else sees it, so the events, the tools and the
// overlay all work in Canvas pixels whatever the zoom.
// On a display that scales by a fraction (Windows at 125 % or 150 %) the rest of the window
// scales with it, while the view lays the Canvas on the display's own pixels: a whole number
// of them per Canvas pixel (WholePixelFactor), its own size in the window's units following.
class CanvasView : public QWidget {
  public:
    CanvasView(const Canvas& canvas, const Brush& brush, EventSink sink, QWidget* parent);
    void updateCell(int x, int y);
    // The brush has changed: the outline is drawn anew.
    void brushChanged();
    // The rectangles of the outline as the view paints it now; none when it shows none.
    std::vector<QRect> outline() const;
    // What the tools show over the image (a selection, a floating block, a gradient), painted
    // after it in Canvas pixels within the exposed rectangle.
    using Overlay = std::function<void(QPainter&, const QRect&)>;
    void setOverlay(Overlay overlay) { overlay_ = std::move(overlay); }
    // The Canvas pixels that the overlay hides whole with opaque pixels (a gradient over a
    // rectangle): the picture is not painted under them.
    void setCovered(std::function<QRect()> covered) { covered_ = std::move(covered); }
    // Without the brush's square: the select and gradient tools, and a floating block.
    void showBrush(bool shown);
    // The Cell under the pointer while it is over the view, and who is told when it changes.
    std::optional<QPoint> pointerCell() const { return pointer_; }
    void setHover(std::function<void(std::optional<QPoint>)> hover) { hover_ = std::move(hover); }

    // The view: zoom, the mapping between its points and the Canvas's, the reference image.
    void setZoom(Zoom zoom);
    Zoom zoom() const { return zoom_; }
    // The zoom in the display's pixels: zoom() itself where the display does not scale.
    Zoom deviceZoom() const { return device_; }
    // The one mapping of a point of the view to a Canvas pixel at 1:1, rounded down; points
    // outside the view map outside the Canvas, for the clamps.
    QPoint canvasPixelAt(QPoint viewPoint) const { return pixelUnder(viewPoint); }
    // The same between pixels, both ways, for keeping a point in place while zooming.
    QPointF canvasPointAt(QPointF viewPoint) const;
    QPointF viewPointOf(QPointF canvasPoint) const;
    // Repaints the view's pixels that show these Canvas pixels (at 1:1). Everything that
    // knows a Canvas rectangle repaints through it, never through update(QRect).
    void updateCanvasRect(const QRect& canvasRect);
    // Where the pointer is over the view, in the view's own pixels; none while it is outside.
    std::optional<QPointF> pointerPosition() const { return pointerAt_; }
    // The pointer has come to this point of the view without a move of its own (the view
    // moved under it): the Cell under it and the outline follow.
    void pointerMovedTo(QPointF viewPoint);
    // Drawn over the picture and under what the tools show; none when null.
    void setReference(const ReferenceImage* reference) { reference_ = reference; }
    const ReferenceImage* reference() const { return reference_; }
    // While on (the space bar held over a shown reference image), a drag of the left button
    // and the wheel are the reference image's, and never reach the tools.
    void setHandOnReference(bool on);
    bool handOnReference() const { return handOnReference_; }

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    // Where the view's pixels lie on the display's: its ratio, and how far the display pixel
    // that holds the view's corner lies from the corner (less than half a pixel each way).
    struct DeviceGrid {
        double ratio = 1;
        QPointF shift;
        QPointF devicePoint(QPointF viewPoint) const { return viewPoint * ratio - shift; }
        QPointF viewPoint(QPointF devicePoint) const { return (devicePoint + shift) / ratio; }
    };
    DeviceGrid grid() const;
    // The point of an event in the view, on a pixel of the display.
    QPointF pointOf(const QSinglePointEvent* event) const;
    // The Canvas pixel under a point of the view.
    QPoint pixelUnder(QPointF viewPoint) const;
    // The zoomed Canvas in the display's pixels, from the view's corner.
    QRect deviceRect() const;
    // The size for the zoom and the display's ratio, when either has changed.
    void applySize();
    void report(QMouseEvent* event, EventType type);
    // Paints a rectangle of the view: the picture, then what lies over it.
    void paintPart(QPainter& painter, QRect r);
    // The Canvas pixels under a rectangle of the display's pixels, within the Canvas.
    QRect canvasRectUnder(const QRect& deviceRect) const;
    void paintPicture(QPainter& painter, const QRect& exposedView, const QRect& exposedCanvas);
    // A drag or a wheel step for the reference image, with the space bar held.
    bool reportToReference(QMouseEvent* event, EventType type);
    void pointAt(std::optional<QPoint> cell);
    void updateOutline();
    const Canvas& canvas_;
    const Brush& brush_;
    EventSink sink_;
    Overlay overlay_;
    std::function<QRect()> covered_;
    std::function<void(std::optional<QPoint>)> hover_;
    bool brushShown_ = true;
    std::optional<QPoint> pointer_;  // the Cell under the pointer, while it is over the view
    Zoom zoom_;
    Zoom device_;                       // zoom_ in the display's pixels
    std::optional<QPointF> pointerAt_;  // in view pixels, while the pointer is over the view
    const ReferenceImage* reference_ = nullptr;
    bool handOnReference_ = false;
    bool draggingReference_ = false;  // from a press with the hand on it to the release
    int wheelTurn_ = 0;               // eighths of a degree not yet made into steps
    Image zoomedOut_;                 // the averaged pixels of the last repaint zoomed out
    QImage shown_;                    // the exposed part as the last repaint showed it
};

}  // namespace karvo
