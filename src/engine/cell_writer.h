// The one way Cells are written: every tool, fill, gradient and block operation writes through
// a CellWriter, which records the history, draws what changed and says what that was.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/history.h"
#include "engine/image.h"
#include "engine/render.h"
#include "engine/shading_state.h"
#include "engine/step_tiles.h"
#include "model/cell.h"
#include "model/cell_span.h"
#include "model/palette.h"

namespace karvo {

// Tiles drawn on the Canvas at once, or only their rows marked to be drawn when shown, as an
// undo does. By size: a few Cells now; many (a fill or gradient of the whole picture) later,
// since drawing 80,000 tiles at once costs far more than the rows a view shows.
enum class Drawing { BySize, Now, Later };

// At most this many Cells are drawn now when the writer decides by size: a brush event, even
// the largest mirrored one swept over a few Cells, stays well below it.
constexpr std::size_t kMostCellsDrawnNow = std::size_t{16} * kVisibleColumns;

// What a write changed, for the window to show: the Cells written, each as often as it was
// written, the smallest span holding them, and whether their tiles are on the Canvas already
// (else their rows are drawn when shown). Their Preview pixels are always drawn.
struct Written {
    std::vector<CellPos> stored;
    CellSpan bounds = kNoCells;
    bool drawnNow = false;
    bool empty() const { return stored.empty(); }
};

class CellWriter {
  public:
    struct Options {
        // With a Ramp, a Step's Preview pixels are blended from it (the colour selectors'
        // Ramp, as StoreCell plots them); without one, from the Cell's own colours.
        const Ramp* selectorRamp = nullptr;
        // With no step open, the Cells become a history step of their own, ended by finish;
        // otherwise (a painting event) they are recorded only into a step already open.
        // Inside an open step the Cells join it either way, and it stays open.
        bool ownStep = true;
        Drawing drawing = Drawing::BySize;
    };

    // Writes the Picture, draws the Canvas and the Preview, and records into history (none:
    // nothing recorded).
    CellWriter(Picture& picture, Canvas& canvas, Image& preview, const TileTable& table,
               History* history, Options options);
    CellWriter(ShadingState& state, Options options)
        : CellWriter(state.picture, state.canvas, state.preview, state.tileTable, &state.history,
                     options) {}
    explicit CellWriter(ShadingState& state) : CellWriter(state, Options{}) {}
    CellWriter(const CellWriter&) = delete;
    CellWriter& operator=(const CellWriter&) = delete;
    ~CellWriter();

    // The Step, clamped to 0..11, with the TileTable's Ramp: written and listed even when the
    // Cell holds them already, as painting the Step a Cell has still stores it.
    void putStep(CellPos cell, int step);
    // A whole Cell with its own five values; a value written over an equal one is no write.
    void put(CellPos cell, const Cell& value);

    // Room for this many Cells, for a caller that knows how many it writes.
    void reserve(std::size_t cells) { written_.stored.reserve(cells); }

    // Ends a step of its own and draws the Cells' tiles or marks their rows; what was written.
    Written finish();

  private:
    void record(CellPos cell, Cell& current);

    Picture& picture_;
    Canvas& canvas_;
    Image& preview_;
    const TileTable& table_;
    History* history_;
    Options options_;
    bool ownStep_;
    bool finished_ = false;
    Written written_;
};

}  // namespace karvo
