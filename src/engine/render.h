// Drawing the Picture onto the Canvas and into the Preview, and the part of the Preview that
// the preview pane shows.
#pragma once

#include "engine/image.h"
#include "model/cell.h"
#include "model/palette.h"
#include "model/shade_masks.h"

namespace karvo {

constexpr int kCanvasWidth = kVisibleColumns * kTileWidth;  // 640
constexpr int kCanvasHeight = kVisibleRows * kTileHeight;   // 16000
constexpr int kPreviewWidth = kVisibleColumns;              // 80
constexpr int kPreviewHeight = kVisibleRows * 2;            // 2000
// Scroll pixels per Preview row: a Cell row is 16 Canvas rows and 2 Preview rows.
constexpr int kScrollPixelsPerPreviewRow = kTileHeight / 2;

// Every visible Cell from its own colours: its Level's mask on the Canvas, the blend of its
// pair in the Preview. Column 80 and row 1000 are not drawn.
void RedrawPicture(const Picture& picture, Image& canvas, Image& preview);

// The Cell's two Preview pixels, blended from the Ramp of the colour selectors.
void PlotPreviewCell(Image& preview, const Ramp& selectorRamp, int x, int y, int step);

// Fills pane (80 wide, of the given height) from Preview row offset down; rows past the
// Preview are black. The pane is resized only when its height changes.
void RefreshPaneImage(const Image& preview, int offset, int height, Image& pane);

// True when the scroll position has moved to another Preview row; offset then follows it.
bool FollowScroll(int scrollPosition, int& previewOffset);

}  // namespace karvo
