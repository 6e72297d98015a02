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

}  // namespace

void RedrawPicture(const Picture& picture, Image& canvas, Image& preview) {
    std::array<std::array<Colour, kCanvasWidth>, 2> rows{};  // even and odd pixel rows
    for (int y = 0; y < kVisibleRows; ++y) {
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
            const Colour blend = BlendColour(pair.first, pair.second, level);
            preview.setPixel(x, 2 * y, blend);
            preview.setPixel(x, 2 * y + 1, blend);
        }
        for (int r = 0; r < kTileHeight; ++r) {
            std::copy(rows[r % 2].begin(), rows[r % 2].end(), canvas.row(y * kTileHeight + r));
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
