#include "engine/render.h"

#include <algorithm>
#include <array>

#include "model/blend_colour.h"
#include "model/step.h"

namespace karvo {
namespace {

// All-ones where a mask is white, so a pixel is first ^ ((first ^ second) & bit).
using MaskWords = std::array<std::array<std::array<Colour, kTileWidth>, kTileHeight>, 4>;

constexpr MaskWords MakeMaskWords() {
    MaskWords words{};
    for (int level = 0; level < kLevelCount; ++level) {
        for (int y = 0; y < kTileHeight; ++y) {
            for (int x = 0; x < kTileWidth; ++x) {
                words[level][y][x] = ShadeMaskBit(level, x, y) ? 0xFFFFFFFFu : 0u;
            }
        }
    }
    return words;
}

constexpr MaskWords kMaskWords = MakeMaskWords();

}  // namespace

void RedrawPicture(const Picture& picture, Image& canvas, Image& preview) {
    std::array<Colour, kVisibleColumns> first{};
    std::array<Colour, kVisibleColumns> diff{};
    std::array<int, kVisibleColumns> level{};
    for (int y = 0; y < kVisibleRows; ++y) {
        for (int x = 0; x < kVisibleColumns; ++x) {
            const Cell& cell = picture.at(x, y);
            const StepColours pair = ColoursOfCell(cell);
            first[x] = pair.first;
            diff[x] = pair.first ^ pair.second;
            level[x] = LevelOf(cell.step);
            const Colour blend = BlendColour(pair.first, pair.second, level[x]);
            preview.setPixel(x, 2 * y, blend);
            preview.setPixel(x, 2 * y + 1, blend);
        }
        for (int r = 0; r < kTileHeight; ++r) {
            Colour* out = canvas.row(y * kTileHeight + r);
            for (int x = 0; x < kVisibleColumns; ++x) {
                const auto& bits = kMaskWords[level[x]][r];
                for (int c = 0; c < kTileWidth; ++c) {
                    out[x * kTileWidth + c] = first[x] ^ (diff[x] & bits[c]);
                }
            }
        }
    }
}

void PlotPreviewCell(Image& preview, const Ramp& selectorRamp, int x, int y, int step) {
    const StepColours pair = ColoursOfStep(step, selectorRamp);
    const Colour colour = BlendColour(pair.first, pair.second, LevelOf(step));
    x = std::clamp(x, 0, kVisibleColumns - 1);
    y = std::clamp(y, 0, kVisibleRows - 1);
    preview.setPixel(x, 2 * y, colour);
    preview.setPixel(x, 2 * y + 1, colour);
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

bool FollowScroll(int scrollPosition, int& previewOffset) {
    const int v = scrollPosition / kScrollPixelsPerPreviewRow;
    if (v == previewOffset) return false;
    previewOffset = v;
    return true;
}

}  // namespace karvo
