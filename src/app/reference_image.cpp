// Reading the reference image, and its place, size and opacity over the Canvas view.
#include "app/reference_image.h"

#include <QFile>
#include <QPainter>
#include <QRect>
#include <algorithm>
#include <cmath>

#include "files/image_file.h"
#include "model/shade_masks.h"

namespace karvo {
namespace {

constexpr double kScaleStep = 1.1;
// Past these the image would be smaller than a pixel or larger than Qt can place.
constexpr double kSmallestScale = 1.0 / 1024;
constexpr double kLargestScale = 1024;
static_assert(kLargestReferencePixels == kLargestImagePixels);

// The weights of the image pixels one Canvas pixel covers along one side, in 1/4096 of an
// image pixel: from the image pixel first on. A Canvas pixel off the image takes the edge's.
struct Cover {
    int first = 0;
    std::vector<std::int64_t> weights;
};

constexpr std::int64_t kCoverUnit = 4096;

Cover CoverOf(int canvasPixel, double origin, double scale, int imagePixels) {
    const std::int64_t end = std::int64_t{imagePixels} * kCoverUnit;
    const auto at = [&](double canvas) {
        return std::clamp<std::int64_t>(std::llround((canvas - origin) / scale * kCoverUnit), 0,
                                        end);
    };
    const std::int64_t lo = at(canvasPixel), hi = at(canvasPixel + 1.0);
    Cover cover;
    if (hi <= lo) {
        cover.first = static_cast<int>(std::min<std::int64_t>(lo / kCoverUnit, imagePixels - 1));
        cover.weights = {1};
        return cover;
    }
    cover.first = static_cast<int>(lo / kCoverUnit);
    for (std::int64_t i = cover.first; i * kCoverUnit < hi; ++i) {
        cover.weights.push_back(std::min(hi, (i + 1) * kCoverUnit) - std::max(lo, i * kCoverUnit));
    }
    return cover;
}

}  // namespace

ReadReference ReadReferenceImage(const QString& path) {
    // The one decoder karvo-export uses: its size is checked from the header, then the rows
    // are decoded straight into the image's own pixels.
    ImageFile file;
    if (std::string why = file.open(QFile::encodeName(path).toStdString()); !why.empty()) {
        return {{}, std::move(why)};
    }
    QImage image(file.width(), file.height(), QImage::Format_RGB32);
    if (image.isNull()) return {{}, "there is not enough memory to show it"};
    if (std::string why =
            file.decode(file.height(), image.bits(), image.bytesPerLine(), ImagePixels::Xrgb);
        !why.empty()) {
        return {{}, std::move(why)};
    }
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

ReferenceSteps ReferenceImage::toSteps(const CellSpan& within,
                                       const ImageStepsOptions& options) const {
    ReferenceSteps steps;
    if (!loaded()) return steps;
    const CellSpan span = ClipToPicture(within);
    const double right = topLeft_.x() + image_.width() * scale_;
    const double bottom = topLeft_.y() + image_.height() * scale_;
    // A Cell is converted when its centre lies on the image.
    const auto on = [](double centre, double from, double to) {
        return centre >= from && centre < to;
    };
    for (int y = span.top; y <= span.bottom; ++y) {
        if (!on(y * kTileHeight + kTileHeight / 2.0, topLeft_.y(), bottom)) continue;
        for (int x = span.left; x <= span.right; ++x) {
            if (on(x * kTileWidth + kTileWidth / 2.0, topLeft_.x(), right)) steps.rows = y + 1;
        }
    }
    if (steps.rows == 0) return steps;
    const std::size_t count = static_cast<std::size_t>(kVisibleColumns) * steps.rows;
    steps.include.assign(count, 0);
    std::vector<CellSum> sums(count);
    std::vector<Cover> across(static_cast<std::size_t>(kVisibleColumns) * kTileWidth);
    for (std::size_t px = 0; px < across.size(); ++px) {
        across[px] = CoverOf(static_cast<int>(px), topLeft_.x(), scale_, image_.width());
    }
    for (int y = span.top; y < steps.rows; ++y) {
        if (!on(y * kTileHeight + kTileHeight / 2.0, topLeft_.y(), bottom)) continue;
        for (int py = y * kTileHeight; py < (y + 1) * kTileHeight; ++py) {
            const Cover down = CoverOf(py, topLeft_.y(), scale_, image_.height());
            for (int x = span.left; x <= span.right; ++x) {
                if (!on(x * kTileWidth + kTileWidth / 2.0, topLeft_.x(), right)) continue;
                const std::size_t cell = static_cast<std::size_t>(y) * kVisibleColumns + x;
                steps.include[cell] = 1;
                CellSum& sum = sums[cell];
                for (int px = x * kTileWidth; px < (x + 1) * kTileWidth; ++px) {
                    const Cover& cover = across[static_cast<std::size_t>(px)];
                    std::int64_t r = 0, g = 0, b = 0, total = 0;
                    for (std::size_t k = 0; k < down.weights.size(); ++k) {
                        const auto* row = reinterpret_cast<const QRgb*>(
                            image_.constScanLine(down.first + static_cast<int>(k)));
                        for (std::size_t j = 0; j < cover.weights.size(); ++j) {
                            const QRgb p = row[cover.first + static_cast<int>(j)];
                            const std::int64_t w = down.weights[k] * cover.weights[j];
                            r += w * qRed(p);
                            g += w * qGreen(p);
                            b += w * qBlue(p);
                            total += w;
                        }
                    }
                    // Each Canvas pixel rounded to the nearest value, as the scaling rounds.
                    const std::int32_t pixel[3] = {
                        static_cast<std::int32_t>((r + total / 2) / total),
                        static_cast<std::int32_t>((g + total / 2) / total),
                        static_cast<std::int32_t>((b + total / 2) / total)};
                    sum.red += pixel[0];
                    sum.green += pixel[1];
                    sum.blue += pixel[2];
                    auto& quarter = sum.quarters[static_cast<std::size_t>(
                        QuarterOf(px - x * kTileWidth, py - y * kTileHeight))];
                    for (int ch = 0; ch < 3; ++ch)
                        quarter[static_cast<std::size_t>(ch)] += pixel[ch];
                }
            }
        }
    }
    steps.cells = StepsFromSums(sums, kVisibleColumns, steps.rows, options, steps.include);
    return steps;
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
