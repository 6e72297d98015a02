#include "engine/render.h"

#include <algorithm>
#include <array>

#include "model/blend_colour.h"
#include "model/step.h"

namespace karvo {
namespace {

// All-ones where a mask row is white, so a pixel is first ^ ((first ^ second) & bit). Every
// mask repeats one even and one odd row, so a Cell row is two pixel rows copied eight times.
using MaskRowWords = std::array<std::array<std::array<Colour, kTileWidth>, 2>, kLevelCount>;

constexpr MaskRowWords MakeMaskRowWords() {
    MaskRowWords words{};
    for (int level = 0; level < kLevelCount; ++level) {
        for (int parity = 0; parity < 2; ++parity) {
            for (int x = 0; x < kTileWidth; ++x) {
                words[level][parity][x] = ShadeMaskBit(level, x, parity) ? 0xFFFFFFFFu : 0u;
            }
        }
    }
    return words;
}

constexpr MaskRowWords kMaskRowWords = MakeMaskRowWords();

// A Cell's colour in the Preview, on both of its pixels.
void SetPreviewCell(Image& preview, int x, int y, Colour colour) {
    preview.setPixel(x, 2 * y, colour);
    preview.setPixel(x, 2 * y + 1, colour);
}

// The same from the Cell's own colours.
void SetOwnPreviewCell(Image& preview, const Cell& cell, int x, int y) {
    const StepColours pair = ColoursOfCell(cell);
    SetPreviewCell(preview, x, y, BlendColour(pair.first, pair.second, LevelOf(cell.step)));
}

// The Canvas rows of Cell row y, and with preview its two Preview rows.
void DrawCellRow(const Picture& picture, int y, Image& canvas, Image* preview) {
    std::array<std::array<Colour, kCanvasWidth>, 2> rows;  // even and odd pixel rows
    for (int x = 0; x < kVisibleColumns; ++x) {
        const Cell& cell = picture.at(x, y);
        const StepColours pair = ColoursOfCell(cell);
        const int level = LevelOf(cell.step);
        const Colour diff = pair.first ^ pair.second;
        for (int parity = 0; parity < 2; ++parity) {
            const auto& bits = kMaskRowWords[level][parity];
            Colour* out = rows[parity].data() + x * kTileWidth;
            for (int c = 0; c < kTileWidth; ++c) out[c] = pair.first ^ (diff & bits[c]);
        }
        if (preview) SetPreviewCell(*preview, x, y, BlendColour(pair.first, pair.second, level));
    }
    for (int r = 0; r < kTileHeight; ++r) {
        std::copy(rows[r % 2].begin(), rows[r % 2].end(), canvas.row(y * kTileHeight + r));
    }
}

}  // namespace

void RedrawPictureNow(const Picture& picture, Image& canvas, Image& preview) {
    for (int y = 0; y < kVisibleRows; ++y) DrawCellRow(picture, y, canvas, &preview);
}

void RedrawPictureLater(const Picture& picture, Canvas& canvas, Image& preview) {
    for (int y = 0; y < kVisibleRows; ++y) {
        for (int x = 0; x < kVisibleColumns; ++x)
            SetOwnPreviewCell(preview, picture.at(x, y), x, y);
    }
    canvas.redrawLater(picture);
}

Canvas::Canvas() : image_(kCanvasWidth, kCanvasHeight) {}

Canvas::Canvas(const Canvas& other) : image_(other.image()) {}

Canvas& Canvas::operator=(const Canvas& other) {
    if (this != &other) {
        image_ = other.image();
        source_ = nullptr;
        waiting_.reset();
    }
    return *this;
}

bool Canvas::operator==(const Canvas& other) const {
    return image() == other.image();
}

void Canvas::redrawLater(const Picture& picture) {
    source_ = &picture;
    waiting_.set();
}

void Canvas::redrawRowLater(const Picture& picture, int cellRow) {
    source_ = &picture;
    waiting_.set(static_cast<std::size_t>(cellRow));
}

const Image& Canvas::drawn(int top, int bottom) const {
    if (waiting_.none()) return image_;
    const int first = std::max(top, 0) / kTileHeight;
    const int last = std::min(bottom, kCanvasHeight - 1) / kTileHeight;
    for (int y = first; y <= last; ++y) drawRow(y);
    return image_;
}

Image& Canvas::forDrawingOver(int cellRow) {
    if (cellRow >= 0 && cellRow < kVisibleRows) drawRow(cellRow);
    return image_;
}

void Canvas::drawRow(int y) const {
    if (!waiting_.test(static_cast<std::size_t>(y))) return;
    waiting_.reset(static_cast<std::size_t>(y));
    DrawCellRow(*source_, y, image_, nullptr);
}

void RedrawCellLater(const Picture& picture, Canvas& canvas, Image& preview, int x, int y) {
    if (x < 0 || x >= kVisibleColumns || y < 0 || y >= kVisibleRows) return;
    SetOwnPreviewCell(preview, picture.at(x, y), x, y);
    canvas.redrawRowLater(picture, y);
}

void RedrawCellsLater(const Picture& picture, Canvas& canvas, Image& preview,
                      std::span<const std::uint32_t> indexes) {
    for (const std::uint32_t index : indexes) {
        RedrawCellLater(picture, canvas, preview, static_cast<int>(index % kPictureColumns),
                        static_cast<int>(index / kPictureColumns));
    }
}

void PlotPreviewCell(Image& preview, const Ramp& selectorRamp, int x, int y, int step) {
    const StepColours pair = ColoursOfStep(step, selectorRamp);
    const Colour colour = BlendColour(pair.first, pair.second, LevelOf(step));
    x = std::clamp(x, 0, kVisibleColumns - 1);
    y = std::clamp(y, 0, kVisibleRows - 1);
    SetPreviewCell(preview, x, y, colour);
}

void RefreshPaneImage(const Image& preview, int offset, int height, Image& pane) {
    height = std::max(height, 0);
    if (pane.width() != kPreviewWidth || pane.height() != height) {
        pane = Image(kPreviewWidth, height);
    }
    for (int r = 0; r < height; ++r) {
        const int source = offset + r;
        Colour* out = pane.row(r);
        if (source >= 0 && source < preview.height()) {
            std::copy_n(preview.row(source), kPreviewWidth, out);
        } else {
            std::fill_n(out, kPreviewWidth, kBlack);
        }
    }
}

int RowsAfterCrop(const Picture& picture) {
    const auto black = [](const Cell& cell) {
        const StepColours pair = ColoursOfCell(cell);
        return pair.first == kBlack && (pair.second == kBlack || LevelOf(cell.step) == 0);
    };
    for (int y = kVisibleRows - 1; y > 0; --y) {
        for (int x = 0; x < kVisibleColumns; ++x) {
            if (!black(picture.at(x, y))) return y + 1;
        }
    }
    return 1;
}

bool FollowScroll(int topCanvasRow, int& previewOffset) {
    const int v = topCanvasRow / kScrollPixelsPerPreviewRow;
    if (v == previewOffset) return false;
    previewOffset = v;
    return true;
}

}  // namespace karvo
