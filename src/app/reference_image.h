// A picture to trace: read from a PNG or JPEG file and shown over the Canvas view only. It is
// never part of the Canvas image, the Cells, the exports, the autosave or the history.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/image_steps.h"
#include "model/cell_span.h"

class QPainter;
class QRect;

namespace karvo {

// 8192 x 8192: 64 megapixels. Larger images are refused before they are decoded.
constexpr std::int64_t kLargestReferencePixels = std::int64_t{8192} * 8192;

// An image read for tracing, or, with a null image, why it could not be read.
struct ReadReference {
    QImage image;
    std::string failure;
};
ReadReference ReadReferenceImage(const QString& path);

// The Steps the reference image gives where it lies: the Cells of rows 0..rows-1 (80 a row),
// and which of them are converted (1) or stay as they are (0).
struct ReferenceSteps {
    int rows = 0;
    std::vector<Cell> cells;
    std::vector<std::uint8_t> include;
};

// Where the reference image lies over the Canvas, in Canvas pixels at 1:1, how large, how
// opaque, and whether it shows.
class ReferenceImage {
  public:
    static constexpr int kFirstOpacity = 50;

    // A new image: at 50 %, its top-left at the picture's, one image pixel to one Canvas
    // pixel, shown.
    void take(QImage image);
    void drop() { *this = ReferenceImage(); }
    bool loaded() const { return !image_.isNull(); }
    bool shown() const { return loaded() && visible_; }
    void setShown(bool shown) { visible_ = shown; }
    // 25, 50, 75 %, then 25 again.
    void cycleOpacity();
    int opacity() const { return opacity_; }
    void moveBy(QPointF canvasDelta) { topLeft_ += canvasDelta; }
    // Larger (steps > 0) or smaller by 10 % a step, around a point of the Canvas.
    void scaleAround(QPointF canvasPoint, int steps);
    double scale() const { return scale_; }
    // The image as read: opaque, RGB32.
    const QImage& image() const { return image_; }
    QPointF topLeft() const { return topLeft_; }
    // The Canvas pixels it covers, whole.
    QRect bounds() const;
    // Each Cell of within whose centre lies on the image, turned into a Step of the image
    // averaged over the Cell's 8 x 16 Canvas pixels (each Canvas pixel the box filter of the
    // image pixels it covers, where it lies and at its scale, as karvo-export scales an image).
    ReferenceSteps toSteps(const CellSpan& within, const ImageStepsOptions& options) const;
    // Under a painter that maps Canvas pixels to the view, within the exposed Canvas pixels.
    void paint(QPainter& painter, const QRect& exposed) const;

  private:
    QImage image_;  // opaque RGB32 (alpha is laid over black as it is read), which Qt blends fast
    QPointF topLeft_;
    double scale_ = 1.0;
    int opacity_ = kFirstOpacity;
    bool visible_ = true;
};

}  // namespace karvo
