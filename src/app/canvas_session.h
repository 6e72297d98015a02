// The Canvas's editing state, apart from the window: the selection, a floating block and its
// look, the fill and smoothing modes, the tools with the drag in progress and the fill
// outline. It is the tools' host; the window hands it the picture's state, the Canvas view,
// the requesters and a few calls back, and runs the block keys and the clipboard through it.
#pragma once

#include <QImage>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/canvas_tools.h"
#include "app/event.h"
#include "engine/blocks.h"
#include "engine/image.h"
#include "engine/shading_state.h"

class QPainter;
class QPoint;

namespace karvo {

class CanvasView;
class Requesters;

class CanvasSession : public ToolHost {
  public:
    // What the session asks of the window around it.
    struct Window {
        std::function<Ramp()> selectorRamp;
        std::function<int()> chosenTool;  // the tool selector's item
        std::function<void(const std::string&)> showCoordinates;
        std::function<void()> refreshPreviewPane;
        std::function<void()> showReadout;
        std::function<int()> topRowInView;  // the Cell row at the top of the Canvas's view
        // The Cell rows at the top and at the bottom of the view (the bottom may lie past the
        // picture).
        std::function<std::pair<int, int>()> rowsInView;
    };
    CanvasSession(ShadingState& state, CanvasView& canvas, Requesters& requesters, Window window);
    ~CanvasSession() override;
    CanvasSession(const CanvasSession&) = delete;
    CanvasSession& operator=(const CanvasSession&) = delete;

    // A Canvas event but a middle press: to the tool that has the drag, or the chosen one.
    void canvasEvent(const Event& event);
    // A dialog took the mouse, or a release was missed: every tool ends what it had in hand.
    void interrupt();
    // A tool holds a drag, from its press until no button is held.
    bool busy() const;
    // Escape or Ctrl+Z during a drag that lays nothing before its release: true when dropped.
    bool dropDrag();
    bool floats() const { return floating_.has_value(); }
    void dropFloating();
    // The brush's outline shown or not, for the tool, the fill and a floating block.
    void showToolOutline();

    // The keys of the brush, the blocks, the fill and the gradient's smoothing.
    // Mirror: left-right from off, and off from any symmetry; Symmetry: the next mode of
    // Shift+M's cycle.
    // Shape: square or round, at the same size.
    enum class BrushChange { Larger, Smaller, Mirror, Symmetry, Shape };
    void changeBrush(BrushChange change);
    // The symmetry's axes moved by whole Cells: columns to the right, rows down.
    void moveAxes(int columns, int rows);
    void escape();
    void enter();
    void selectAll();
    void copy();
    void cut();
    void erase();
    void paste();
    void flip(FlipAxis axis);
    void toggleFill();
    void toggleSmoothing();

    // "new": every Cell erased, as one undo step.
    void newPicture();
    // A picture replaced as a whole: no line goes on from the last stroke, no selection stays.
    void forget();
    // The Picture as laying the floating block would leave it, or null when none floats; the
    // Canvas drawn from it. What the saves and the exports write, the window unchanged.
    std::unique_ptr<Picture> pictureAsLaid() const;
    Image canvasAsLaid(const Picture& laid) const;
    // For the readout: the selection, or where the floating block is.
    std::optional<CellSpan> shownBlock() const;
    // The Cell the view shows at a visible place: the floating block's where it lies.
    Cell shownCell(CellPos cell) const;

    // ToolHost
    ShadingState& shading() override;
    const ShadingState& shading() const override;
    Ramp selectorRamp() const override;
    int toolItem() const override;
    void showCoordinates(const std::string& text) override;
    void cellsWritten(const Written& written) override;
    void overlayChanged(const QRect& canvasRect) override;
    std::optional<CellSpan>& selection() override;
    const std::optional<FloatingBlock>& floating() const override;
    void startFloating(FloatingBlock block) override;
    void moveFloating(CellPos topLeft) override;
    void layFloating() override;
    void stampFloating() override;
    bool fillMode() const override;
    bool smoothing() const override;

  private:
    const ToolDescriptor& chosenDescriptor() const;
    CanvasTool& chosenTool();
    void copyBlock(bool cut);
    // A floating block removed: a lifted one leaves its old place erased, as one undo step.
    void eraseFloating();
    void pasteBlock();
    void paintOverlays(QPainter& painter, const QRect& exposed);
    // The floating block's look and its mirrored copies' under the symmetry, made again when
    // the block or the symmetry changes.
    void refreshFloatingLook();
    void symmetryChanged();
    // In fill mode the outline is the bounding box of the region under the pointer.
    void hoverCell(std::optional<QPoint> cell);

    ShadingState& state_;
    CanvasView& canvas_;
    Requesters& requesters_;
    Window window_;
    // One instance per factory of the tool list, each item's, and the floating block's.
    std::vector<std::unique_ptr<CanvasTool>> tools_;
    std::vector<CanvasTool*> byItem_;
    std::unique_ptr<CanvasTool> floatTool_;
    CanvasTool* dragTool_ = nullptr;  // from a press until no button is held
    std::optional<CellSpan> selection_;
    std::optional<FloatingBlock> floating_;
    QImage floatingLook_;                // made once a block floats, not at every paint
    std::vector<QImage> mirroredLooks_;  // in the order of MirroredSpansOf
    bool fillMode_ = false;
    bool smoothing_ = true;
    std::optional<CellSpan> fillOutline_;  // the fill region under the pointer, in fill mode
};

}  // namespace karvo
