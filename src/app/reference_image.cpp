// Reading the reference image, and its place, size and opacity over the Canvas view.
#include "app/reference_image.h"

#include <QImageReader>
#include <QPainter>
#include <QRect>
#include <algorithm>
#include <cmath>

namespace karvo {
namespace {

constexpr double kScaleStep = 1.1;
// The widest a decoded pixel can be (16-bit channels with alpha), for the allocation limit.
constexpr std::int64_t kLargestPixelBytes = 8;
// Past these the image would be smaller than a pixel or larger than Qt can place.
constexpr double kSmallestScale = 1.0 / 1024;
constexpr double kLargestScale = 1024;

// Qt refuses to decode images above its allocation limit (256 MB by default): raised for
// one read, as far as the image needs, and put back after it.
class AllocationLimitFor {
  public:
    explicit AllocationLimitFor(QSize size) : before_(QImageReader::allocationLimit()) {
        const std::int64_t bytes = std::int64_t{size.width()} * size.height() * kLargestPixelBytes;
        const int needed = static_cast<int>(bytes >> 20) + 1;
        if (before_ != 0 && before_ < needed) QImageReader::setAllocationLimit(needed);
    }
    ~AllocationLimitFor() { QImageReader::setAllocationLimit(before_); }
    AllocationLimitFor(const AllocationLimitFor&) = delete;
    AllocationLimitFor& operator=(const AllocationLimitFor&) = delete;

  private:
    int before_;
};

}  // namespace

ReadReference ReadReferenceImage(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);  // a photograph's own orientation
    // The size comes from the file's header, before anything is decoded.
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid()) {
        if (reader.error() == QImageReader::FileNotFoundError) return {{}, "there is no such file"};
        return {{}, "it is not a PNG or JPEG image"};
    }
    if (std::int64_t{size.width()} * size.height() > kLargestReferencePixels) {
        return {
            {},
            "it is " + std::to_string(size.width()) + " x " + std::to_string(size.height()) +
                " pixels, more than the 64 megapixels (8192 x 8192) a reference image may have"};
    }
    QImage image;
    {
        const AllocationLimitFor limit(size);
        image = reader.read();
    }
    if (image.isNull()) return {{}, "it could not be read: " + reader.errorString().toStdString()};
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {{}, "there is not enough memory to show it"};
    return {std::move(image), {}};
}

void ReferenceImage::take(QImage image) {
    *this = ReferenceImage();
    image_ = std::move(image);
}

void ReferenceImage::cycleOpacity() {
    opacity_ = opacity_ >= 75 ? 25 : opacity_ + 25;
}

void ReferenceImage::scaleAround(QPointF canvasPoint, int steps) {
    const double scale =
        std::clamp(scale_ * std::pow(kScaleStep, steps), kSmallestScale, kLargestScale);
    // The point under the pointer stays where it is.
    topLeft_ = canvasPoint - (canvasPoint - topLeft_) * (scale / scale_);
    scale_ = scale;
}

QRect ReferenceImage::bounds() const {
    if (!loaded()) return {};
    const QRectF placed(topLeft_, QSizeF(image_.size()) * scale_);
    return placed.toAlignedRect();
}

void ReferenceImage::paint(QPainter& painter, const QRect& exposed) const {
    if (!shown()) return;
    // Only the part of the image over the exposed pixels is drawn.
    const QRectF placed(topLeft_, QSizeF(image_.size()) * scale_);
    const QRectF target = placed.intersected(QRectF(exposed));
    if (target.isEmpty()) return;
    const QRectF source((target.topLeft() - topLeft_) / scale_, target.size() / scale_);
    painter.save();
    painter.setOpacity(opacity_ / 100.0);
    painter.drawImage(target, image_, source);
    painter.restore();
}

}  // namespace karvo
