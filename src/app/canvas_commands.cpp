// The window's side of the Canvas tools: which tool takes an event, what the tools may use
// of the window (ToolHost), the selection and the floating block, and the block keys with
// the clipboard.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include "app/clipboard_text.h"
#include "app/ids.h"
#include "app/main_window.h"
#include "engine/fill.h"
#include "engine/render.h"
#include "files/ansi_import.h"
#include "files/cell_clipboard.h"

namespace karvo {
namespace {

// Text longer than this is no block anyone meant to paste.
constexpr qsizetype kLargestPastedText = qsizetype{10} * 1024 * 1024;

// What a paste of Cells changed on the way in, in one message; empty when nothing.
std::string PastedCellsNote(const ClipboardBlock& read) {
    // Each part is joined to the next with "; " and the note ends with a full stop, for example "3
    // pasted Cells hold ... were given the nearest it does; the copied block of 120 x 40 Cells was
    // cut to the picture's 80 x 1000."
    std::vector<std::string> parts;
    if (read.changed > 0) {
        // The English locale is used so that the count reads as "1,234" whatever the system
        // locale.
        const std::string count = QLocale(QLocale::English).toString(read.changed).toStdString();
        parts.push_back(count + (read.changed == 1 ? " pasted Cell holds" : " pasted Cells hold") +
                        " values KARVO never writes and " + (read.changed == 1 ? "was" : "were") +
                        " given the nearest it does");
    }
    if (read.cut) {
        parts.push_back("the copied block of " + std::to_string(read.width) + " x " +
                        std::to_string(read.height) + " Cells was cut to the picture's 80 x 1000");
    }
    std::string note;
    for (const std::string& part : parts) note += (note.empty() ? "" : "; ") + part;
    if (!note.empty()) note += ".";
    return note;
}

}  // namespace

// The four tools are made once and kept for the window's life; the overlay and hover callbacks
// capture this, so each Canvas paint and pointer move calls back into the window.
void MainWindow::buildTools() {
    paintTool_ = MakePaintTool();
    selectTool_ = MakeSelectTool();
    gradientTool_ = MakeGradientTool();
    floatTool_ = MakeFloatTool();
    canvas_->setOverlay(
        [this](QPainter& painter, const QRect& exposed) { paintOverlays(painter, exposed); });
    canvas_->setHover([this](std::optional<QPoint> cell) { hoverCell(cell); });
    // Every save, the autosave and each way of ending write a floating block as if laid.
    keeper_.setPictureAsLaid([this] { return pictureAsLaid(); });
}

// Returns null when no block floats, so callers use the picture as it stands; otherwise it returns
// a copy with the block laid, and the window's own picture is left untouched.
std::unique_ptr<Picture> MainWindow::pictureAsLaid() const {
    if (!floating_) return nullptr;
    auto laid = std::make_unique<Picture>(state_->picture);
    // As LayFloating writes it: the block, then what it leaves of its old place.
    const CellSpan part = LaidPart(*floating_);
    // Only the part of the block inside the picture is written; a block Cell sits at its picture
    // position minus the block's position.
    for (int y = part.top; y <= part.bottom; ++y) {
        for (int x = part.left; x <= part.right; ++x) {
            laid->at(x, y) =
                floating_->block.at(x - floating_->position.x, y - floating_->position.y);
        }
    }
    // The old place is cleared except where the block now lies, so a block moved by one column
    // keeps its Cells on the overlap.
    if (floating_->liftedFrom) {
        const CellSpan hole = ClipToPicture(*floating_->liftedFrom);
        for (int y = hole.top; y <= hole.bottom; ++y) {
            for (int x = hole.left; x <= hole.right; ++x) {
                if (!Contains(part, {x, y})) laid->at(x, y) = Cell{};
            }
        }
    }
    return laid;
}

// Works on a copy, so the window's Canvas keeps showing the picture without the block; each row
// that the laid part covers or the old place leaves is handed to redrawRowLater with laid.
Image MainWindow::canvasAsLaid(const Picture& laid) const {
    // The Canvas never holds a floating block: the rows it covers and leaves are drawn again.
    Canvas canvas = state_->canvas;
    const auto redraw = [&](const CellSpan& span) {
        for (int y = span.top; y <= span.bottom; ++y) canvas.redrawRowLater(laid, y);
    };
    if (floating_) {
        redraw(LaidPart(*floating_));
        if (floating_->liftedFrom) redraw(ClipToPicture(*floating_->liftedFrom));
    }
    return canvas.image();
}

// In fill mode the outline is the bounding box of the region under the pointer.
void MainWindow::hoverCell(std::optional<QPoint> cell) {
    // There is no outline when fill mode is off, the pointer is off the Canvas, a block floats, or
    // the region is empty.
    std::optional<CellSpan> outline;
    if (fillMode_ && cell && !floating_) {
        const Region region =
            FillRegion(state_->picture, {cell->x(), cell->y()}, selection_, state_->brush.mirror);
        if (!region.empty()) outline = region.bounds;
    }
    // The old outline's rectangle is updated before it is replaced and the new one after, so both
    // places repaint.
    if (fillOutline_) canvas_->updateCanvasRect(CanvasRectOf(*fillOutline_));
    fillOutline_ = outline;
    if (fillOutline_) canvas_->updateCanvasRect(CanvasRectOf(*fillOutline_));
}

// A floating block takes every event whatever tool is chosen; any selector index other than
// kSelect or kGradient means the paint tool.
CanvasTool& MainWindow::chosenTool() {
    if (floating_) return *floatTool_;
    switch (toolSelector_->currentIndex()) {
        case kSelect:
            return *selectTool_;
        case kGradient:
            return *gradientTool_;
        default:
            return *paintTool_;
    }
}

void MainWindow::canvasEvent(const Event& e) {
    CanvasInput in{e.type,     e.x,         e.y,     CellUnderPointer(e.x, e.y),
                   e.leftHeld, e.rightHeld, e.shift, e.ctrl};
    // The tool that took the press keeps the drag until no button is held, whatever is
    // chosen meanwhile.
    if (!dragTool_ || !dragTool_->busy()) dragTool_ = &chosenTool();
    CanvasTool& tool = *dragTool_;
    const bool floatedBefore = floating_.has_value();
    tool.handle(*this, in);
    // A press inside the selection has lifted it: the same press starts the block's drag.
    if (!floatedBefore && floating_ && &tool != floatTool_.get()) {
        dragTool_ = floatTool_.get();
        floatTool_->handle(*this, in);
    }
    showToolOutline();
    showReadout();  // the selection's size as it is drawn
}

// Every tool is interrupted, not only the dragging one, and dragTool_ is cleared so that the next
// event picks the chosen tool again.
void MainWindow::interruptTools() {
    for (CanvasTool* tool :
         {paintTool_.get(), selectTool_.get(), gradientTool_.get(), floatTool_.get()}) {
        tool->interrupt(*this);
    }
    dragTool_ = nullptr;
}

// True only while a drag is in progress and the tool accepts the drop; Escape relies on this to
// end a drag before it touches a block or the selection.
bool MainWindow::dropDrag() {
    return dragTool_ && dragTool_->busy() && dragTool_->drop(*this);
}

void MainWindow::showToolOutline() {
    const int tool = toolSelector_->currentIndex();
    // The brush outline shows only for the paint tool, outside fill mode, and while no block
    // floats.
    canvas_->showBrush(!floating_ && !fillMode_ && tool != kSelect && tool != kGradient);
}

// Painting order matters: the erased old place, then the block and its outline, then the dragging
// tool's marks, and the fill outline last so that it lies on top.
void MainWindow::paintOverlays(QPainter& painter, const QRect& exposed) {
    if (floating_) {
        // A moved block's old place shows erased while the block floats.
        if (floating_->liftedFrom) {
            painter.fillRect(CanvasRectOf(*floating_->liftedFrom).intersected(exposed), Qt::black);
        }
        const CellSpan span = SpanOf(*floating_);
        painter.drawImage(QPoint(span.left * kTileWidth, span.top * kTileHeight),
                          QImageOver(floatingLook_));
        PaintOutline(painter, QRect(span.left * kTileWidth, span.top * kTileHeight,
                                    WidthOf(span) * kTileWidth, HeightOf(span) * kTileHeight));
    } else if (selection_) {
        PaintOutline(painter, CanvasRectOf(*selection_));
    }
    if (dragTool_ && dragTool_->busy()) dragTool_->paintOver(*this, painter, exposed);
    if (fillMode_ && !floating_ && fillOutline_) PaintOutline(painter, CanvasRectOf(*fillOutline_));
}

// What the tools may use of the window.

ShadingState& MainWindow::shading() {
    return *state_;
}
const ShadingState& MainWindow::shading() const {
    return *state_;
}
int MainWindow::toolItem() const {
    return toolSelector_->currentIndex();
}
bool MainWindow::fillMode() const {
    return fillMode_;
}
bool MainWindow::smoothing() const {
    return smoothing_;
}
// Returned by reference so that tools can set or clear the selection directly.
std::optional<CellSpan>& MainWindow::selection() {
    return selection_;
}
const std::optional<FloatingBlock>& MainWindow::floating() const {
    return floating_;
}

void MainWindow::showCoordinates(const std::string& text) {
    label_->setCoordinates(text);
}

// Each stored Cell is updated on the Canvas, but the preview is refreshed only once and only when
// something was stored.
void MainWindow::cellsStored(const std::vector<CellPos>& cells) {
    for (const CellPos cell : cells) canvas_->updateCell(cell.x, cell.y);
    if (!cells.empty()) refreshPreviewPane();
}

// One rectangle covers the whole area; the fill outline is computed again because the stored Cells
// may have changed the region under the pointer.
void MainWindow::areaStored(const AreaOutcome& outcome) {
    if (outcome.stored.empty()) return;
    canvas_->updateCanvasRect(CanvasRectOf(outcome.bounds));  // drawn as the rows are shown
    refreshPreviewPane();
    hoverCell(canvas_->pointerCell());  // the region under the pointer has changed
}

void MainWindow::overlayChanged(const QRect& canvasRect) {
    canvas_->updateCanvasRect(canvasRect);
}

// A block that is already floating is laid first, so at most one floats; the selection is dropped
// and the block's image is built once here, and again only on a flip.
void MainWindow::startFloating(FloatingBlock block) {
    if (floating_) layFloating();
    floating_ = std::move(block);
    floatingLook_ = BlockImage(floating_->block);
    selection_.reset();
    canvas_->update();
    showToolOutline();
}

// Both the old and the new span are updated so that the block is erased from its old place and
// drawn at the new one; nothing happens if no block floats or the position is unchanged.
void MainWindow::moveFloating(CellPos topLeft) {
    if (!floating_ || floating_->position == topLeft) return;
    canvas_->updateCanvasRect(CanvasRectOf(SpanOf(*floating_)));
    floating_->position = topLeft;
    canvas_->updateCanvasRect(CanvasRectOf(SpanOf(*floating_)));
}

// floating_ is emptied before LayFloating runs; the laid part then becomes the selection, so a
// block lying wholly outside the picture leaves no selection.
void MainWindow::layFloating() {
    if (!floating_) return;
    const FloatingBlock laid = std::move(*floating_);
    floating_.reset();
    const std::vector<CellPos> changed = LayFloating(*state_, laid);
    const CellSpan part = LaidPart(laid);
    if (!IsEmpty(part)) selection_ = part;
    canvas_->update();
    if (!changed.empty()) refreshPreviewPane();
    showToolOutline();
}

// The block is discarded without LayFloating, so nothing of it is written to the picture.
void MainWindow::dropFloating() {
    if (!floating_) return;
    floating_.reset();
    canvas_->update();
    showToolOutline();
}

// The block keys.

void MainWindow::blockKey(int id, int value) {
    switch (id) {
        case kEscapeKeyId:
            // The innermost thing only: a drag, a floating block, then the selection.
            if (dropDrag()) break;
            if (floating_) {
                dropFloating();
            } else if (selection_) {
                canvas_->updateCanvasRect(CanvasRectOf(*selection_));
                selection_.reset();
            }
            break;
        case kEnterKeyId:
            layFloating();
            break;
        // Any floating block is laid first, then every visible Cell, 0..kVisibleColumns-1 by
        // 0..kVisibleRows-1, is selected.
        case kSelectAllKeyId:
            layFloating();
            selection_ = CellSpan{0, 0, kVisibleColumns - 1, kVisibleRows - 1};
            canvas_->update();
            break;
        case kCopyKeyId:
            copyBlock(false);
            break;
        case kCutKeyId:
            copyBlock(true);
            break;
        case kDeleteKeyId:
            // Delete does nothing while a block floats, even if a selection is recorded.
            if (selection_ && !floating_) cellsStored(EraseCells(*state_, *selection_));
            break;
        case kPasteKeyId:
            pasteBlock();
            break;
        case kFlipKeyId: {
            // A value of 0 flips left to right and any other value flips top to bottom; a floating
            // block is flipped in place, while a selection is flipped in the picture.
            const FlipAxis axis = value == 0 ? FlipAxis::LeftRight : FlipAxis::TopBottom;
            if (floating_) {
                floating_->block = Flipped(floating_->block, axis);
                floatingLook_ = BlockImage(floating_->block);
                canvas_->updateCanvasRect(CanvasRectOf(SpanOf(*floating_)));
            } else if (selection_) {
                cellsStored(FlipCells(*state_, *selection_, axis));
            }
            break;
        }
        case kFillKeyId:
            // Toggling fill mode drops the current outline; the next hover computes a new one.
            fillMode_ = !fillMode_;
            fillOutline_.reset();
            canvas_->update();
            showToolOutline();
            break;
        case kSmoothingKeyId:
            smoothing_ = !smoothing_;
            break;
        default:
            break;
    }
    // The readout is refreshed after every key, including keys that changed nothing.
    showReadout();
}

// Copying does nothing without a selection or while a block floats; a cut erases its Cells before
// the empty-block check, so an empty cut leaves the clipboard as it was.
void MainWindow::copyBlock(bool cut) {
    if (!selection_ || floating_) return;
    Block block;
    if (cut) {
        CutOutcome outcome = CutBlock(*state_, *selection_);
        block = std::move(outcome.block);
        cellsStored(outcome.changed);
    } else {
        block = CopyBlock(state_->picture, *selection_);
    }
    if (block.empty()) return;
    // The clipboard gets both the exact Cell bytes and plain text; under Qt's rules setMimeData
    // gives the clipboard ownership of data.
    auto* data = new QMimeData;
    const std::vector<std::uint8_t> bytes = EncodeCellClipboard(block);
    data->setData(kCellsMimeType, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<qsizetype>(bytes.size())));
    data->setText(QString::fromStdString(BlockText(block)));
    QGuiApplication::clipboard()->setMimeData(data);
}

void MainWindow::pasteBlock() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || data->formats().isEmpty()) return;  // an empty clipboard pastes nothing
    Block block;
    std::string note;
    // The Cell format is preferred over text, and a block that fails to decode is reported with
    // its fault and nothing is pasted.
    if (data->hasFormat(kCellsMimeType)) {
        const QByteArray bytes = data->data(kCellsMimeType);
        const ClipboardBlock read = DecodeCellClipboard(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                          static_cast<std::size_t>(bytes.size())));
        if (!read) {
            requesters_->message(
                "paste", "could not paste: " + QString::fromUtf8(ClipboardFaultText(read.fault)));
            return;
        }
        block = read.block;
        note = PastedCellsNote(read);
    } else if (data->hasText()) {
        // The bytes as another program put them there, read as "open" reads a file.
        const QByteArray text = ClipboardTextBytes(*data, kLargestPastedText);
        if (text.isEmpty()) return;
        if (text.size() > kLargestPastedText) {
            requesters_->message("paste", "could not paste: the text is longer than 10 MB");
            return;
        }
        const std::span<const std::uint8_t> bytes(
            reinterpret_cast<const std::uint8_t*>(text.constData()),
            static_cast<std::size_t>(text.size()));
        // The text is read with the current ramp, and only the span that the reader reports as
        // written is copied, so text that writes no Cell pastes nothing.
        AnsiArt art = ReadAnsi(bytes, state_->tileTable.ramp);
        const AnsiReport& r = art.report;
        const CellSpan written{r.writtenLeft, r.writtenTop, r.writtenRight, r.writtenBottom};
        if (IsEmpty(written)) return;
        block = CopyBlock(art.picture, written);
        note = AnsiReportText("", art.report);
    } else {
        requesters_->message("paste", "could not paste: the clipboard holds no cells and no text");
        return;
    }
    if (block.empty()) return;
    // The fallback spot is column 0 of the row at the top of the scrolled view, the canvas pixel y
    // divided by kTileHeight; the pointer's Cell wins whenever the pointer is over the Canvas.
    const int top =
        canvas_->canvasPixelAt({0, scrollArea_->verticalScrollBar()->value()}).y() / kTileHeight;
    CellPos at{0, top};
    if (const std::optional<QPoint> pointer = canvas_->pointerCell()) {
        at = {pointer->x(), pointer->y()};
    }
    // A pasted block has no old place, so it leaves no hole when it is laid or dropped.
    startFloating(FloatingBlock{std::move(block), at, std::nullopt});
    if (!note.empty()) requesters_->message("paste", QString::fromStdString(note));
}

// The tools are forgotten even when the picture was already empty; the Canvas and preview repaint
// only if some Cell was erased.
void MainWindow::newPicture() {
    const std::vector<CellPos> erased = EraseAll(*state_);
    forgetTools();
    if (erased.empty()) return;
    canvas_->update();
    refreshPreviewPane();
}

// A picture replaced as a whole: no line goes on from the last stroke, no selection stays.
void MainWindow::forgetTools() {
    // Tools are interrupted before they forget, and the selection's rectangle is updated before it
    // is cleared so that its outline disappears.
    interruptTools();
    for (CanvasTool* tool :
         {paintTool_.get(), selectTool_.get(), gradientTool_.get(), floatTool_.get()}) {
        tool->forget();
    }
    if (selection_) canvas_->updateCanvasRect(CanvasRectOf(*selection_));
    selection_.reset();
    fillOutline_.reset();
    showReadout();
}

}  // namespace karvo
