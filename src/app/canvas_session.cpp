// The Canvas's editing state: which tool takes an event, what the tools may use (ToolHost),
// the selection and the floating block, and the block keys with the clipboard.
#include "app/canvas_session.h"

#include <QApplication>
#include <QClipboard>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <algorithm>

#include "app/canvas_view.h"
#include "app/clipboard_text.h"
#include "app/painting.h"
#include "app/requesters.h"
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
    std::vector<std::string> parts;
    if (read.changed > 0) {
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

CanvasSession::CanvasSession(ShadingState& state, CanvasView& canvas, Requesters& requesters,
                             Window window)
    : state_(state),
      canvas_(canvas),
      requesters_(requesters),
      window_(std::move(window)),
      floatTool_(MakeFloatTool()) {
    const std::span<const ToolDescriptor> tools = Tools();
    for (std::size_t i = 0; i < tools.size(); ++i) {
        // A factory met before makes no second instance: its tools share the first.
        std::size_t first = 0;
        while (tools[first].make != tools[i].make) ++first;
        if (first == i) {
            tools_.push_back(tools[i].make());
            byItem_.push_back(tools_.back().get());
        } else {
            byItem_.push_back(byItem_[first]);
        }
    }
    canvas_.setOverlay(
        [this](QPainter& painter, const QRect& exposed) { paintOverlays(painter, exposed); });
    canvas_.setHover([this](std::optional<QPoint> cell) { hoverCell(cell); });
    canvas_.setCovered(
        [this] { return dragTool_ && dragTool_->busy() ? dragTool_->hides(*this) : QRect(); });
}

CanvasSession::~CanvasSession() {
    // The view outlives the session in the window's teardown: it calls back no more.
    canvas_.setOverlay(nullptr);
    canvas_.setHover(nullptr);
    canvas_.setCovered(nullptr);
}

std::unique_ptr<Picture> CanvasSession::pictureAsLaid() const {
    if (!floating_) return nullptr;
    auto laid = std::make_unique<Picture>(state_.picture);
    LayFloatingInto(*laid, *floating_, state_.brush.symmetry);  // as laying it writes it
    return laid;
}

Image CanvasSession::canvasAsLaid(const Picture& laid) const {
    // The Canvas never holds a floating block: the rows it covers and leaves are drawn again.
    Canvas canvas = state_.canvas;
    const auto redraw = [&](const CellSpan& span) {
        for (int y = span.top; y <= span.bottom; ++y) canvas.redrawRowLater(laid, y);
    };
    if (floating_) {
        redraw(LaidPart(*floating_));
        for (const FloatingBlock& copy : MirroredCopies(*floating_, state_.brush.symmetry)) {
            redraw(LaidPart(copy));
        }
        if (floating_->liftedFrom) redraw(ClipToPicture(*floating_->liftedFrom));
    }
    return canvas.image();
}

// In fill mode the outline is the bounding box of the region under the pointer.
void CanvasSession::hoverCell(std::optional<QPoint> cell) {
    std::optional<CellSpan> outline;
    if (fillMode_ && cell && !floating_) {
        // Outside the selection a press ends it and fills unbounded: the outline shows that.
        const CellPos seed{cell->x(), cell->y()};
        const bool inside = selection_ && Contains(*selection_, seed);
        const Region region = FillRegion(state_.picture, seed, inside ? selection_ : std::nullopt,
                                         state_.brush.symmetry);
        if (!region.empty()) outline = region.bounds;
    }
    if (fillOutline_) canvas_.updateCanvasRect(CanvasRectOf(*fillOutline_));
    fillOutline_ = outline;
    if (fillOutline_) canvas_.updateCanvasRect(CanvasRectOf(*fillOutline_));
    window_.showReadout();  // the Cell under the pointer
}

// An item the selector does not hold is the first tool's.
const ToolDescriptor& CanvasSession::chosenDescriptor() const {
    const std::span<const ToolDescriptor> tools = Tools();
    const int item = window_.chosenTool();
    return item >= 0 && item < static_cast<int>(tools.size())
               ? tools[static_cast<std::size_t>(item)]
               : tools.front();
}

CanvasTool& CanvasSession::chosenTool() {
    if (floating_) return *floatTool_;
    return *byItem_[static_cast<std::size_t>(&chosenDescriptor() - Tools().data())];
}

void CanvasSession::canvasEvent(const Event& e) {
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
        in.ctrl = false;  // a Ctrl+drag's copy is lifted already: nothing to lay yet
        floatTool_->handle(*this, in);
    }
    showToolOutline();
    window_.showReadout();  // the selection's size as it is drawn
}

void CanvasSession::interrupt() {
    for (const std::unique_ptr<CanvasTool>& tool : tools_) tool->interrupt(*this);
    floatTool_->interrupt(*this);
    dragTool_ = nullptr;
}

bool CanvasSession::busy() const {
    return dragTool_ && dragTool_->busy();
}

bool CanvasSession::dropDrag() {
    return dragTool_ && dragTool_->busy() && dragTool_->drop(*this);
}

void CanvasSession::showToolOutline() {
    canvas_.showBrush(!floating_ && !fillMode_ && chosenDescriptor().showsBrush);
}

void CanvasSession::paintOverlays(QPainter& painter, const QRect& exposed) {
    if (floating_) {
        // A moved block's old place shows erased while the block floats.
        if (floating_->liftedFrom) {
            painter.fillRect(CanvasRectOf(*floating_->liftedFrom).intersected(exposed), Qt::black);
        }
        // The mirrored copies show as the block does, and are laid with it.
        const MirroredSpans images = MirroredSpansOf(state_.brush.symmetry, SpanOf(*floating_));
        for (std::size_t i = 0; i < images.count && i < mirroredLooks_.size(); ++i) {
            const QRect copy = CanvasRectOf(images.spans[i]);
            painter.drawImage(copy.topLeft(), mirroredLooks_[i]);
            PaintFloatingOutline(painter, copy);
        }
        const QRect place = CanvasRectOf(SpanOf(*floating_));
        painter.drawImage(place.topLeft(), floatingLook_);
        PaintFloatingOutline(painter, place);
    } else if (selection_) {
        PaintOutline(painter, CanvasRectOf(*selection_));
    }
    const Symmetry& symmetry = state_.brush.symmetry;
    if (symmetry.on()) {
        // The axes, thin lines of the view's pixels whatever the zoom.
        const qreal width = std::max<qreal>(1.0, 1.0 / painter.deviceTransform().m11());
        const QColor axis(0x57, 0xFF, 0xFF);
        if (symmetry.acrossColumns()) {
            painter.fillRect(QRectF(symmetry.column * kTileWidth - width / 2, exposed.top(), width,
                                    exposed.height()),
                             axis);
        }
        if (symmetry.acrossRows()) {
            painter.fillRect(QRectF(exposed.left(), symmetry.row * kTileHeight - width / 2,
                                    exposed.width(), width),
                             axis);
        }
    }
    if (dragTool_ && dragTool_->busy()) dragTool_->paintOver(*this, painter, exposed);
    if (fillMode_ && !floating_ && fillOutline_) PaintOutline(painter, CanvasRectOf(*fillOutline_));
}

// What the tools may use of the window.

ShadingState& CanvasSession::shading() {
    return state_;
}
const ShadingState& CanvasSession::shading() const {
    return state_;
}
Ramp CanvasSession::selectorRamp() const {
    return window_.selectorRamp();
}
int CanvasSession::toolItem() const {
    return chosenDescriptor().rule;
}
bool CanvasSession::fillMode() const {
    return fillMode_;
}
bool CanvasSession::smoothing() const {
    return smoothing_;
}
std::optional<CellSpan>& CanvasSession::selection() {
    return selection_;
}
const std::optional<FloatingBlock>& CanvasSession::floating() const {
    return floating_;
}

void CanvasSession::showCoordinates(const std::string& text) {
    window_.showCoordinates(text);
}

void CanvasSession::cellsWritten(const Written& written) {
    if (written.empty()) return;
    if (written.drawnNow) {
        for (const CellPos cell : written.stored) canvas_.updateCell(cell.x, cell.y);
    } else {
        canvas_.updateCanvasRect(CanvasRectOf(written.bounds));  // drawn as the rows are shown
    }
    window_.refreshPreviewPane();
    // The region under the pointer, and the Step the readout shows, may have changed.
    hoverCell(canvas_.pointerCell());
}

void CanvasSession::overlayChanged(const QRect& canvasRect) {
    canvas_.updateCanvasRect(canvasRect);
}

void CanvasSession::refreshFloatingLook() {
    mirroredLooks_.clear();
    if (!floating_) return;
    floatingLook_ = Rgb32Copy(BlockImage(floating_->block));
    const MirroredSpans images = MirroredSpansOf(state_.brush.symmetry, SpanOf(*floating_));
    for (std::size_t i = 0; i < images.count; ++i) {
        mirroredLooks_.push_back(
            floatingLook_.mirrored(images.acrossColumns[i], images.acrossRows[i]));
    }
}

void CanvasSession::startFloating(FloatingBlock block) {
    if (floating_) layFloating();
    floating_ = std::move(block);
    refreshFloatingLook();
    selection_.reset();
    canvas_.update();
    showToolOutline();
}

void CanvasSession::moveFloating(CellPos topLeft) {
    if (!floating_ || floating_->position == topLeft) return;
    // Each part alone: the block and its copies may lie far apart.
    const auto update = [this] {
        canvas_.updateCanvasRect(CanvasRectOf(SpanOf(*floating_)));
        const MirroredSpans images = MirroredSpansOf(state_.brush.symmetry, SpanOf(*floating_));
        for (std::size_t i = 0; i < images.count; ++i) {
            canvas_.updateCanvasRect(CanvasRectOf(images.spans[i]));
        }
    };
    update();
    floating_->position = topLeft;
    update();
}

std::optional<CellSpan> CanvasSession::shownBlock() const {
    if (floating_) return SpanOf(*floating_);
    return selection_;
}

Cell CanvasSession::shownCell(CellPos cell) const {
    if (floating_ && Contains(SpanOf(*floating_), cell)) {
        return floating_->block.at(cell.x - floating_->position.x, cell.y - floating_->position.y);
    }
    if (floating_ && floating_->liftedFrom && Contains(*floating_->liftedFrom, cell)) return {};
    return state_.picture.at(cell.x, cell.y);
}

// Laying ends the block's life as a selection too: the next "select" press starts anew.
void CanvasSession::layFloating() {
    if (!floating_) return;
    const FloatingBlock laid = std::move(*floating_);
    floating_.reset();
    const Written changed = LayFloating(state_, laid, state_.brush.symmetry);
    canvas_.update();
    if (!changed.empty()) window_.refreshPreviewPane();
    showToolOutline();
}

void CanvasSession::stampFloating() {
    if (!floating_) return;
    const Written changed = LayFloating(state_, *floating_, state_.brush.symmetry);
    // The copy laid holds the old place now: the block floats on as a copy of it.
    floating_->liftedFrom.reset();
    canvas_.update();
    if (!changed.empty()) window_.refreshPreviewPane();
}

void CanvasSession::eraseFloating() {
    if (!floating_) return;
    const std::optional<CellSpan> hole = floating_->liftedFrom;
    dropFloating();
    if (hole) cellsWritten(EraseCells(state_, *hole));
}

void CanvasSession::dropFloating() {
    if (!floating_) return;
    floating_.reset();
    canvas_.update();
    showToolOutline();
}

// The keys of the brush and the blocks.

void CanvasSession::changeBrush(BrushChange change) {
    Brush& brush = state_.brush;
    // [ and ] leave the fill for the brush, at the size and shape it had.
    const bool symmetryKey = change == BrushChange::Mirror || change == BrushChange::Symmetry;
    if (fillMode_ && !symmetryKey) {
        fillMode_ = false;
        fillOutline_.reset();
        canvas_.update();
        showToolOutline();
        return;
    }
    if (change == BrushChange::Larger) brush.size = std::min(brush.size + 2, Brush::kLargest);
    if (change == BrushChange::Smaller) brush.size = std::max(brush.size - 2, Brush::kSmallest);
    if (change == BrushChange::Shape) brush.round = !brush.round;
    Symmetry& symmetry = brush.symmetry;
    if (change == BrushChange::Mirror) {
        symmetry.mode = symmetry.on() ? SymmetryMode::Off : SymmetryMode::LeftRight;
    }
    if (change == BrushChange::Symmetry) {
        const bool hadRows = symmetry.acrossRows();
        symmetry.mode = NextSymmetry(symmetry.mode);
        // A horizontal axis comes on across the middle of the rows in view, so that it shows.
        if (symmetry.acrossRows() && !hadRows) {
            const auto [top, bottom] = window_.rowsInView();
            const int last = std::min(bottom, kVisibleRows - 1);
            symmetry.row = std::clamp((top + last + 1) / 2, 1, kVisibleRows - 1);
        }
    }
    if (symmetryKey) {
        symmetryChanged();
        return;
    }
    canvas_.brushChanged();
    window_.showReadout();
}

void CanvasSession::moveAxes(int columns, int rows) {
    Symmetry& symmetry = state_.brush.symmetry;
    // An axis stays between two Cells of the picture.
    symmetry.column = std::clamp(symmetry.column + columns, 1, kVisibleColumns - 1);
    symmetry.row = std::clamp(symmetry.row + rows, 1, kVisibleRows - 1);
    symmetryChanged();
}

void CanvasSession::symmetryChanged() {
    refreshFloatingLook();
    if (fillMode_) hoverCell(canvas_.pointerCell());
    canvas_.update();  // the axes, the outline and a floating block's copies
    canvas_.brushChanged();
    window_.showReadout();
}

void CanvasSession::escape() {
    // The innermost thing only: a drag, a floating block, then the selection.
    if (!dropDrag()) {
        if (floating_) {
            dropFloating();
        } else if (selection_) {
            canvas_.updateCanvasRect(CanvasRectOf(*selection_));
            selection_.reset();
        }
    }
    window_.showReadout();
}

void CanvasSession::enter() {
    layFloating();
    window_.showReadout();
}

void CanvasSession::selectAll() {
    layFloating();
    selection_ = kWholePicture;
    canvas_.update();
    window_.showReadout();
}

void CanvasSession::erase() {
    if (floating_) {
        eraseFloating();
    } else if (selection_) {
        cellsWritten(EraseCells(state_, *selection_));
    }
    window_.showReadout();
}

void CanvasSession::flip(FlipAxis axis) {
    if (floating_) {
        floating_->block = Flipped(floating_->block, axis);
        refreshFloatingLook();
        canvas_.update();
    } else if (selection_) {
        cellsWritten(FlipCells(state_, *selection_, axis));
    }
    window_.showReadout();
}

void CanvasSession::toggleFill() {
    fillMode_ = !fillMode_;
    fillOutline_.reset();
    canvas_.update();
    showToolOutline();
    window_.showReadout();
}

void CanvasSession::toggleSmoothing() {
    smoothing_ = !smoothing_;
    window_.showReadout();
}

void CanvasSession::copy() {
    copyBlock(false);
    window_.showReadout();
}

void CanvasSession::cut() {
    copyBlock(true);
    window_.showReadout();
}

void CanvasSession::paste() {
    pasteBlock();
    window_.showReadout();
}

void CanvasSession::copyBlock(bool cut) {
    if (!selection_ && !floating_) return;
    Block block;
    if (floating_) {
        // As it floats, flipped or moved; a cut then removes it as Delete does.
        block = floating_->block;
        if (cut) eraseFloating();
    } else if (cut) {
        CutOutcome outcome = CutBlock(state_, *selection_);
        block = std::move(outcome.block);
        cellsWritten(outcome.changed);
    } else {
        block = CopyBlock(state_.picture, *selection_);
    }
    if (block.empty()) return;
    auto* data = new QMimeData;
    const std::vector<std::uint8_t> bytes = EncodeCellClipboard(block);
    data->setData(kCellsMimeType, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<qsizetype>(bytes.size())));
    data->setText(QString::fromStdString(BlockText(block)));
    QGuiApplication::clipboard()->setMimeData(data);
}

void CanvasSession::pasteBlock() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || data->formats().isEmpty()) return;  // an empty clipboard pastes nothing
    Block block;
    std::string note;
    if (data->hasFormat(kCellsMimeType)) {
        const QByteArray bytes = data->data(kCellsMimeType);
        const ClipboardBlock read = DecodeCellClipboard(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                          static_cast<std::size_t>(bytes.size())));
        if (!read) {
            requesters_.message(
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
            requesters_.message("paste", "could not paste: the text is longer than 10 MB");
            return;
        }
        const std::span<const std::uint8_t> bytes(
            reinterpret_cast<const std::uint8_t*>(text.constData()),
            static_cast<std::size_t>(text.size()));
        AnsiArt art = ReadAnsi(bytes, state_.tileTable.ramp);
        const AnsiReport& r = art.report;
        const CellSpan written{r.writtenLeft, r.writtenTop, r.writtenRight, r.writtenBottom};
        if (IsEmpty(written)) return;
        block = CopyBlock(art.picture, written);
        note = AnsiReportText("", art.report);
    } else {
        requesters_.message("paste", "could not paste: the clipboard holds no cells and no text");
        return;
    }
    if (block.empty()) return;
    CellPos at{0, window_.topRowInView()};
    if (const std::optional<QPoint> pointer = canvas_.pointerCell()) {
        at = {pointer->x(), pointer->y()};
    }
    startFloating(FloatingBlock{std::move(block), at, std::nullopt});
    if (!note.empty()) requesters_.message("paste", QString::fromStdString(note));
}

void CanvasSession::newPicture() {
    const Written erased = EraseAll(state_);
    forget();
    if (erased.empty()) return;
    canvas_.update();
    window_.refreshPreviewPane();
}

void CanvasSession::forget() {
    interrupt();
    for (const std::unique_ptr<CanvasTool>& tool : tools_) tool->forget();
    floatTool_->forget();
    if (selection_) canvas_.updateCanvasRect(CanvasRectOf(*selection_));
    selection_.reset();
    fillOutline_.reset();
    window_.showReadout();
}

}  // namespace karvo
