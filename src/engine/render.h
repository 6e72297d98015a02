// Drawing the Picture onto the Canvas and into the Preview, and the part of the Preview that
// the preview pane shows.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <span>

#include "engine/image.h"
#include "model/cell.h"
#include "model/palette.h"
#include "model/shade_masks.h"

namespace karvo {

constexpr int kCanvasWidth = kVisibleColumns * kTileWidth;  // 640
constexpr int kCanvasHeight = kVisibleRows * kTileHeight;   // 16000
constexpr int kPreviewWidth = kVisibleColumns;              // 80
constexpr int kPreviewHeight = kVisibleRows * 2;            // 2000
// Canvas pixel rows (scroll pixels at 1:1) per Preview row: a Cell row is 16 Canvas rows and
// 2 Preview rows.
constexpr int kScrollPixelsPerPreviewRow = kTileHeight / 2;

// The 640 x 16000 Canvas of the window, black at first. A redraw of the whole Picture only
// marks its Cell rows as waiting; a row is drawn from the Picture the first time it is shown,
// read or drawn over. Start-up and "open" then touch only what the window shows.
class Canvas {
  public:
    Canvas();
    // A copy holds every row drawn and waits for nothing.
    Canvas(const Canvas& other);
    Canvas& operator=(const Canvas& other);
    bool operator==(const Canvas& other) const;

    // Every visible Cell row is to be drawn from picture, which must stay alive meanwhile.
    void redrawLater(const Picture& picture);
    // The same for one Cell row, from the same picture as the rows still waiting.
    void redrawRowLater(const Picture& picture, int cellRow);
    // The image with at least its pixel rows top..bottom drawn.
    const Image& drawn(int top, int bottom) const;
    // The whole image, drawn.
    const Image& image() const { return drawn(0, kCanvasHeight - 1); }
    // The image, with Cell row cellRow drawn so that a block may be drawn over it.
    Image& forDrawingOver(int cellRow);

  private:
    void drawRow(int y) const;

    // Drawing a waiting row changes no pixel anyone has seen, hence mutable.
    mutable Image image_;
    const Picture* source_ = nullptr;
    mutable std::bitset<kVisibleRows> waiting_;
};

// The Canvas pixel rows of one Cell row: every mask repeats an even and an odd row, so row r of
// the 16 is rows[r % 2].
using CellRowPixels = std::array<std::array<Colour, kCanvasWidth>, 2>;
// Cell row y as the Canvas draws it, for a writer that needs its pixels without a Canvas.
void DrawCellRowPixels(const Picture& picture, int y, CellRowPixels& rows);

// Every visible Cell from its own colours: its Level's mask on the Canvas, the blend of its
// pair in the Preview, every pixel now. Column 80 and row 1000 are not drawn.
void RedrawPictureNow(const Picture& picture, Image& canvas, Image& preview);
// The same for the window's Canvas: the Preview is drawn now, the Canvas rows are only
// marked and drawn when they are first needed.
void RedrawPictureLater(const Picture& picture, Canvas& canvas, Image& preview);

// One Cell from its own colours, as RedrawPicture draws it: its Preview pixels now, its Canvas
// row when next needed. A Cell of column 80 or row 1000 is not drawn.
void RedrawCellLater(const Picture& picture, Canvas& canvas, Image& preview, int x, int y);
// The same for Cells by their index in the Picture (row * 81 + column).
void RedrawCellsLater(const Picture& picture, Canvas& canvas, Image& preview,
                      std::span<const std::uint32_t> indexes);
// One Cell's tile on the Canvas now, from its own colours (its row drawn first if it waits);
// and its two Preview pixels from its own colours. A Cell of column 80 or row 1000 is not drawn.
void DrawCellNow(const Picture& picture, Canvas& canvas, int x, int y);
void PlotOwnPreviewCell(const Picture& picture, Image& preview, int x, int y);

// The Cell's two Preview pixels, blended from the Ramp of the colour selectors.
void PlotPreviewCell(Image& preview, const Ramp& selectorRamp, int x, int y, int step);

// A block of Cells as the Canvas shows them: 8 x 16 pixels a Cell, each from its own colours,
// for the window to draw over the view while it floats (made once, again after a flip).
struct Block;
Image BlockImage(const Block& block);

// Fills pane (80 wide, of the given height) from Preview row offset down; rows past the
// Preview are black. The pane is resized only when its height changes.
void RefreshPaneImage(const Image& preview, int offset, int height, Image& pane);

// The rows from the top that a cropped export keeps: all but those at the bottom in which
// every Cell shows as solid black (both colours of its pair black, or Level 0 on a black first
// colour). At least one row stays.
int RowsAfterCrop(const Picture& picture);

// True when the Canvas pixel row at the top of the view (the scroll position at 1:1) has
// moved to another Preview row; offset then follows it.
bool FollowScroll(int topCanvasRow, int& previewOffset);

}  // namespace karvo
