/*
 * A CellWriter writes Cells of the Picture, hands each changed Cell to the History before
 * overwriting it, and gathers the written positions and their bounds in a Written. The constructor
 * opens a step only when ownStep is set, a History exists and no step is open, so a writer inside
 * an open step adds to it. finish ends that step and then draws the tiles or marks their rows; the
 * destructor calls finish when the caller has not.
 */
#include "engine/cell_writer.h"

#include <algorithm>

#include "model/step.h"

namespace karvo {

CellWriter::CellWriter(Picture& picture, Canvas& canvas, Image& preview, const TileTable& table,
                       History* history, Options options)
    : picture_(picture),
      canvas_(canvas),
      preview_(preview),
      table_(table),
      history_(history),
      options_(options),
      ownStep_(options.ownStep && history && !history->stepOpen()) {
    if (ownStep_) history_->beginStep();
}

CellWriter::~CellWriter() {
    if (!finished_) finish();
}

void CellWriter::record(CellPos cell, Cell& current) {
    if (history_) {
        // Record is called before the Cell is overwritten, with its flat index y * kPictureColumns
        // + x.
        history_->record(
            static_cast<std::size_t>(cell.y) * kPictureColumns + static_cast<std::size_t>(cell.x),
            current);
    }
    written_.stored.push_back(cell);
    // Held as min and max from the first Cell on, without a test per Cell.
    CellSpan& b = written_.bounds;
    // The first Cell sets the bounds to itself, so the kNoCells start value never enters the min
    // and max.
    if (written_.stored.size() == 1) b = {cell.x, cell.y, cell.x, cell.y};
    b = {std::min(b.left, cell.x), std::min(b.top, cell.y), std::max(b.right, cell.x),
         std::max(b.bottom, cell.y)};
}

void CellWriter::putStep(CellPos cell, int step) {
    Cell& current = picture_.at(cell.x, cell.y);
    record(cell, current);
    step = ClampStep(step);
    const Ramp& ramp = table_.ramp;
    current = {step, static_cast<std::int32_t>(ramp.colours[0]),
               static_cast<std::int32_t>(ramp.colours[1]),
               static_cast<std::int32_t>(ramp.colours[2]),
               static_cast<std::int32_t>(ramp.colours[3])};
    // With a selector Ramp the Preview pixel is plotted here; without one, finish plots it.
    if (options_.selectorRamp)
        PlotPreviewCell(preview_, *options_.selectorRamp, cell.x, cell.y, step);
}

void CellWriter::put(CellPos cell, const Cell& value) {
    Cell& current = picture_.at(cell.x, cell.y);
    if (current == value) return;
    record(cell, current);
    current = value;
    if (options_.selectorRamp) PlotOwnPreviewCell(picture_, preview_, cell.x, cell.y);
}

Written CellWriter::finish() {
    // A second finish, explicit or from the destructor, returns an empty Written and ends nothing
    // again.
    if (finished_) return {};
    finished_ = true;
    if (ownStep_) history_->endStep(picture_);
    Written& w = written_;
    // kMostCellsDrawnNow is 16 * 80 = 1280, so a BySize write of 1280 listed Cells is drawn now
    // and 1281 later; a Cell listed twice counts twice.
    w.drawnNow = options_.drawing == Drawing::Now ||
                 (options_.drawing == Drawing::BySize && w.stored.size() <= kMostCellsDrawnNow);
    // Without the selectors' Ramp the Preview pixels are plotted here, in the same pass.
    const bool plotPreview = !options_.selectorRamp;
    if (w.drawnNow) {
        for (const CellPos cell : w.stored) {
            if (plotPreview) PlotOwnPreviewCell(picture_, preview_, cell.x, cell.y);
            DrawCellNow(picture_, canvas_, cell.x, cell.y);
        }
    } else {
        for (const CellPos cell : w.stored) {
            if (plotPreview) {
                RedrawCellLater(picture_, canvas_, preview_, cell.x, cell.y);
            } else if (cell.x < kVisibleColumns && cell.y < kVisibleRows) {
                canvas_.redrawRowLater(picture_, cell.y);
            }
        }
    }
    // written_ is moved out, which is why finish runs only once.
    return std::move(w);
}

}  // namespace karvo
