/*
 * Turns Cells into pixels: a Cell's Level picks a mask whose even and odd rows are held as
 * all-ones or all-zero words, so its tile is made by choosing bitwise between its two colours and
 * copying those two rows down its 16. In the Preview a Cell is one blended colour over two rows.
 * Canvas puts off the work: redrawLater and redrawRowLater only remember the Picture and set bits
 * in waiting_, and drawn, image and forDrawingOver draw the waiting rows they reach. The per-Cell
 * functions skip Cells outside the visible grid.
 */
#include "engine/render.h"

#include <algorithm>
#include <array>

#include "engine/blocks.h"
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
                // Row parity stands in for y, which relies on every mask repeating one even and
                // one odd row.
                words[level][parity][x] = ShadeMaskBit(level, x, parity) ? 0xFFFFFFFFu : 0u;
            }
        }
    }
    return words;
}

constexpr MaskRowWords kMaskRowWords = MakeMaskRowWords();

// The Cell's even and odd pixel rows, kTileWidth pixels each, from its own colours, which it
// returns.
StepColours CellPixelRows(const Cell& cell, Colour* even, Colour* odd) {
    const StepColours pair = ColoursOfCell(cell);
    const Colour diff = pair.first ^ pair.second;
    const auto& bits = kMaskRowWords[LevelOf(cell.step)];
    for (int c = 0; c < kTileWidth; ++c) {
        // An all-ones mask word gives first ^ (first ^ second), which is second, and a zero word
        // leaves first: for first 0x000000FF and second 0x00FF0000, diff is 0x00FF00FF and a white
        // bit yields 0x00FF0000.
        even[c] = pair.first ^ (diff & bits[0][c]);
        odd[c] = pair.first ^ (diff & bits[1][c]);
    }
    return pair;
}

// A Cell's colour in the Preview, on both of its pixels.
void SetPreviewCell(Image& preview, int x, int y, Colour colour) {
    // Cell row y fills Preview rows 2y and 2y + 1, which is why the Preview is twice as tall as
    // there are visible rows.
    preview.setPixel(x, 2 * y, colour);
    preview.setPixel(x, 2 * y + 1, colour);
}

// The same from the Cell's own colours.
void SetOwnPreviewCell(Image& preview, const Cell& cell, int x, int y) {
    const StepColours pair = ColoursOfCell(cell);
    SetPreviewCell(preview, x, y, BlendColour(pair.first, pair.second, LevelOf(cell.step)));
}

// The two pixel rows of Cell row y, and with preview its two Preview rows.
void DrawCellRowPixels(const Picture& picture, int y, Colour* even, Colour* odd, Image* preview) {
    for (int x = 0; x < kVisibleColumns; ++x) {
        const Cell& cell = picture.at(x, y);
        const StepColours pair = CellPixelRows(cell, even + x * kTileWidth, odd + x * kTileWidth);
        // The Preview blend reuses the pair already fetched for the Canvas rows.
        if (preview)
            SetPreviewCell(*preview, x, y,
                           BlendColour(pair.first, pair.second, LevelOf(cell.step)));
    }
}

// The Canvas rows of Cell row y, and with preview its two Preview rows.
void DrawCellRow(const Picture& picture, int y, Image& canvas, Image* preview) {
    CellRowPixels rows;
    DrawCellRowPixels(picture, y, rows[0].data(), rows[1].data(), preview);
    for (int r = 0; r < kTileHeight; ++r) {
        // r % 2 gives rows 0, 2 .. 14 the even pattern and rows 1, 3 .. 15 the odd one.
        std::copy(rows[r % 2].begin(), rows[r % 2].end(), canvas.row(y * kTileHeight + r));
    }
}

bool Visible(int x, int y) {
    return x >= 0 && x < kVisibleColumns && y >= 0 && y < kVisibleRows;
}

}  // namespace

void DrawCellRowPixels(const Picture& picture, int y, CellRowPixels& rows) {
    DrawCellRowPixels(picture, y, rows[0].data(), rows[1].data(), nullptr);
}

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

// other.image() first draws every row that other still waits for, so the copy needs no source_ and
// waits for nothing.
Canvas::Canvas(const Canvas& other) : image_(other.image()) {}

Canvas& Canvas::operator=(const Canvas& other) {
    if (this != &other) {
        image_ = other.image();
        // The image is now complete, so nothing may be redrawn later from a Picture that belonged
        // to the other Canvas.
        source_ = nullptr;
        waiting_.reset();
    }
    return *this;
}

bool Canvas::operator==(const Canvas& other) const {
    // Both sides are drawn in full first, so Canvases with the same pixels compare equal whichever
    // rows were still waiting.
    return image() == other.image();
}

void Canvas::redrawLater(const Picture& picture) {
    // Only a pointer is kept; every visible row is marked, including rows already drawn.
    source_ = &picture;
    waiting_.set();
}

void Canvas::redrawRowLater(const Picture& picture, int cellRow) {
    // source_ is replaced for every waiting row; cellRow must be below kVisibleRows, or
    // bitset::set throws std::out_of_range.
    source_ = &picture;
    waiting_.set(static_cast<std::size_t>(cellRow));
}

const Image& Canvas::drawn(int top, int bottom) const {
    if (waiting_.none()) return image_;
    // Pixel rows are clamped to the Canvas and divided into Cell rows: top 20 and bottom 300 draw
    // Cell rows 1 to 18.
    const int first = std::max(top, 0) / kTileHeight;
    const int last = std::min(bottom, kCanvasHeight - 1) / kTileHeight;
    for (int y = first; y <= last; ++y) drawRow(y);
    return image_;
}

Image& Canvas::forDrawingOver(int cellRow) {
    // A block drawn over a row that still waits would be painted over when that row is later
    // drawn, so the row is drawn first.
    if (cellRow >= 0 && cellRow < kVisibleRows) drawRow(cellRow);
    return image_;
}

void Canvas::drawRow(int y) const {
    // A row that is not waiting keeps its pixels, so repeated calls cost only the bit test.
    if (!waiting_.test(static_cast<std::size_t>(y))) return;
    waiting_.reset(static_cast<std::size_t>(y));
    DrawCellRow(*source_, y, image_, nullptr);
}

void RedrawCellLater(const Picture& picture, Canvas& canvas, Image& preview, int x, int y) {
    if (!Visible(x, y)) return;
    SetOwnPreviewCell(preview, picture.at(x, y), x, y);
    canvas.redrawRowLater(picture, y);
}

void DrawCellNow(const Picture& picture, Canvas& canvas, int x, int y) {
    if (!Visible(x, y)) return;
    // The row stops waiting before the tile is written, so a later drawing of the row cannot
    // overwrite this tile.
    Image& image = canvas.forDrawingOver(y);
    Colour rows[2][kTileWidth];
    CellPixelRows(picture.at(x, y), rows[0], rows[1]);
    for (int r = 0; r < kTileHeight; ++r)
        std::copy_n(rows[r % 2], kTileWidth, image.row(y * kTileHeight + r) + x * kTileWidth);
}

void PlotOwnPreviewCell(const Picture& picture, Image& preview, int x, int y) {
    if (Visible(x, y)) SetOwnPreviewCell(preview, picture.at(x, y), x, y);
}

void RedrawCellsLater(const Picture& picture, Canvas& canvas, Image& preview,
                      std::span<const std::uint32_t> indexes) {
    for (const std::uint32_t index : indexes) {
        // An index splits into column and row: with 81 columns, index 165 is column 3, row 2.
        // Indexes in column 80 or beyond the visible rows are skipped by RedrawCellLater.
        RedrawCellLater(picture, canvas, preview, static_cast<int>(index % kPictureColumns),
                        static_cast<int>(index / kPictureColumns));
    }
}

void PlotPreviewCell(Image& preview, const Ramp& selectorRamp, int x, int y, int step) {
    const StepColours pair = ColoursOfStep(step, selectorRamp);
    const Colour colour = BlendColour(pair.first, pair.second, LevelOf(step));
    // This clamps where the others skip: a Cell at column 80 plots onto column 79.
    x = std::clamp(x, 0, kVisibleColumns - 1);
    y = std::clamp(y, 0, kVisibleRows - 1);
    SetPreviewCell(preview, x, y, colour);
}

void RefreshPaneImage(const Image& preview, int offset, int height, Image& pane) {
    // A negative height gives an empty pane; the pane is reallocated only when its size differs,
    // so calls at a steady height reuse it.
    height = std::max(height, 0);
    if (pane.width() != kPreviewWidth || pane.height() != height) {
        pane = Image(kPreviewWidth, height);
    }
    for (int r = 0; r < height; ++r) {
        const int source = offset + r;
        Colour* out = pane.row(r);
        // Rows above the Preview (negative offset) or below its end come out black.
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
        // At Level 0 only the first colour shows, so a black first colour is enough whatever the
        // second colour is.
        return pair.first == kBlack && (pair.second == kBlack || LevelOf(cell.step) == 0);
    };
    // Scans up from the bottom and stops at the first row with a Cell that is not black, so a last
    // non-black Cell in row 41 keeps 42 rows. Row 0 is never tested, so an all-black Picture keeps
    // one row.
    for (int y = kVisibleRows - 1; y > 0; --y) {
        for (int x = 0; x < kVisibleColumns; ++x) {
            if (!black(picture.at(x, y))) return y + 1;
        }
    }
    return 1;
}

Image BlockImage(const Block& block) {
    Image image(block.width * kTileWidth, block.height * kTileHeight);
    // Each Cell row is two pixel rows, even and odd, repeated down its 16.
    std::vector<Colour> rows[2] = {std::vector<Colour>(static_cast<std::size_t>(image.width())),
                                   std::vector<Colour>(static_cast<std::size_t>(image.width()))};
    for (int y = 0; y < block.height; ++y) {
        for (int x = 0; x < block.width; ++x) {
            CellPixelRows(block.at(x, y), rows[0].data() + x * kTileWidth,
                          rows[1].data() + x * kTileWidth);
        }
        for (int r = 0; r < kTileHeight; ++r)
            std::copy(rows[r % 2].begin(), rows[r % 2].end(), image.row(y * kTileHeight + r));
    }
    return image;
}

bool FollowScroll(int topCanvasRow, int& previewOffset) {
    // Eight Canvas pixel rows make one Preview row, so top 100 gives offset 12; false tells the
    // caller that the pane needs no refresh.
    const int v = topCanvasRow / kScrollPixelsPerPreviewRow;
    if (v == previewOffset) return false;
    previewOffset = v;
    return true;
}

}  // namespace karvo
