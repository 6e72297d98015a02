// Reading the reference image, and its place, size and opacity over the Canvas view.
#include "app/reference_image.h"

#include <png.h>

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QRect>
#include <algorithm>
#include <climits>
#include <cmath>

#include "files/read_file.h"

namespace karvo {
namespace {

constexpr double kScaleStep = 1.1;
// The widest a decoded pixel can be (16-bit channels with alpha), for the allocation limit.
constexpr std::int64_t kLargestPixelBytes = 8;
// Past these the image would be smaller than a pixel or larger than Qt can place.
constexpr double kSmallestScale = 1.0 / 1024;
constexpr double kLargestScale = 1024;
// libpng, under Qt's PNG reader, refuses an image wider or higher than this before decoding.
constexpr std::int64_t kPngReaderLargestSide = PNG_USER_WIDTH_MAX;
static_assert(PNG_USER_HEIGHT_MAX == PNG_USER_WIDTH_MAX);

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

// The start of the IHDR chunk, which PNG puts right after its signature.
constexpr std::size_t kPngSignatureBytes = 8;
constexpr std::uint8_t kIhdrStart[] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
constexpr std::size_t kPngSizeAt = kPngSignatureBytes + sizeof kIhdrStart;
constexpr std::size_t kPngSizeEnd = kPngSizeAt + 8;  // width and height, big-endian

// The width and height a PNG file's header gives, or an invalid size when it is no PNG.
QSize PngHeaderSize(const ReadableFile& file) {
    std::uint8_t head[kPngSizeEnd];
    ReadError error;
    if (ReadStart(file, head, error) != sizeof head || !StartsAsPng(head) ||
        !std::equal(std::begin(kIhdrStart), std::end(kIhdrStart), head + kPngSignatureBytes)) {
        return {};
    }
    const auto at = [&](std::size_t i) {
        return std::uint32_t{head[i]} << 24 | std::uint32_t{head[i + 1]} << 16 |
               std::uint32_t{head[i + 2]} << 8 | std::uint32_t{head[i + 3]};
    };
    const std::uint32_t width = at(kPngSizeAt), height = at(kPngSizeAt + 4);
    if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX) return {};
    return {static_cast<int>(width), static_cast<int>(height)};
}

std::string PixelsOf(QSize size) {
    return std::to_string(size.width()) + " x " + std::to_string(size.height()) + " pixels";
}

// Why an image of this size is not read, or nothing when it may be.
std::string RefusedSize(QSize size) {
    if (std::int64_t{size.width()} * size.height() > kLargestReferencePixels) {
        return "it is " + PixelsOf(size) +
               ", more than the 64 megapixels (8192 x 8192) a reference image may have";
    }
    return {};
}

}  // namespace

ReadReference ReadReferenceImage(const QString& path) {
    // The open never waits, so that a pipe at the name cannot hold the window; then only this
    // open file is read, so that the file checked is the file decoded.
    ReadableFile file;
    if (const ReadError error = OpenForReading(QFile::encodeName(path).toStdString(), file)) {
        if (error.kind == ReadFailure::Missing) return {{}, "there is no such file"};
        if (error.kind == ReadFailure::NotRegular) return {{}, "it is not a regular file"};
        return {{}, error.reason};
    }
    if (const QSize png = PngHeaderSize(file); png.isValid()) {
        if (std::string why = RefusedSize(png); !why.empty()) return {{}, std::move(why)};
        if (png.width() > kPngReaderLargestSide || png.height() > kPngReaderLargestSide) {
            return {{},
                    "it is " + PixelsOf(png) + ", and PNG images are read only up to " +
                        std::to_string(kPngReaderLargestSide) + " pixels wide and high"};
        }
    }
    QFile device;
    if (!device.open(file.descriptor.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        return {{}, device.errorString().toStdString()};
    }
    QImageReader reader(&device);
    reader.setAutoTransform(true);  // a photograph's own orientation
    // The size comes from the file's header, before anything is decoded.
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid()) return {{}, "it is not a PNG or JPEG image"};
    if (std::string why = RefusedSize(size); !why.empty()) return {{}, std::move(why)};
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
