// The Canvas's interactive tools. Each keeps only what its own drag needs; the Cells, the
// selection and a floating block belong to the window, reached through the ToolHost.
#include "app/canvas_tools.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

#include "app/painting.h"
#include "engine/fill.h"

namespace karvo {

QRect CanvasRectOf(const CellSpan& span) {
    if (IsEmpty(span)) return {};
    return QRect(span.left * kTileWidth, span.top * kTileHeight, WidthOf(span) * kTileWidth,
                 HeightOf(span) * kTileHeight);
}

namespace {

MouseButton PressedButton(const CanvasInput& in) {
    return in.type == EventType::RightPressed ? MouseButton::Right : MouseButton::Left;
}

class PaintTool : public CanvasTool {
  public:
    void handle(ToolHost& host, const CanvasInput& in) override {
        ShadingState& s = host.shading();
        if (host.fillMode() && !stroke_.open()) {
            // A fill acts on the press alone; moving with the button held adds nothing.
            if (in.pressed()) {
                const MouseButton button = PressedButton(in);
                // A fill pressed outside the selection is meant for where it is pressed: the
                // selection ends, and the fill is bounded by the picture alone.
                std::optional<CellSpan>& selection = host.selection();
                if (selection && !Contains(*selection, in.cell)) {
                    host.overlayChanged(CanvasRectOf(*selection));
                    selection.reset();
                }
                host.showCoordinates(CoordinatesText(button, in.cell));
                host.cellsWritten(Fill(s, button, host.toolItem(), in.cell, host.selection()));
            }
            filling_ = in.anyHeld();
            return;
        }
        if (filling_) {
            filling_ = in.anyHeld();
            return;
        }
        const Ramp ramp = host.selectorRamp();
        const int tool = host.toolItem();
        auto show = [&](const ActionOutcome& outcome) {
            host.showCoordinates(outcome.coordinatesText);
            host.cellsWritten(outcome);
        };
        if (in.pressed()) {
            const MouseButton button = PressedButton(in);
            show(in.shift ? stroke_.line(s, ramp, button, tool, in.px, in.py)
                          : stroke_.press(s, ramp, button, tool, in.px, in.py));
        } else if (in.type == EventType::PointerMoved) {
            // Left action, then right action: one move with both buttons held runs both.
            if (in.leftHeld) show(stroke_.move(s, ramp, MouseButton::Left, tool, in.px, in.py));
            if (in.rightHeld) show(stroke_.move(s, ramp, MouseButton::Right, tool, in.px, in.py));
        }
        if (!in.anyHeld()) stroke_.end(s);
    }
    void interrupt(ToolHost& host) override {
        if (stroke_.open()) stroke_.end(host.shading());
        filling_ = false;
    }
    void forget() override { stroke_.forgetLineStart(); }
    bool busy() const override { return stroke_.open() || filling_; }

  private:
    Stroke stroke_;
    bool filling_ = false;  // from a fill's press until its release
};

class SelectTool : public CanvasTool {
  public:
    void handle(ToolHost& host, const CanvasInput& in) override {
        const std::optional<CellSpan>& selection = host.selection();
        if (in.type == EventType::LeftPressed && !dragging_) {
            if (selection && Contains(*selection, in.cell)) {
                // The window hands this press on to the floating block, which the drag moves.
                host.startFloating(in.ctrl ? LiftCopy(host.shading().picture, *selection)
                                           : LiftBlock(host.shading().picture, *selection));
                return;
            }
            hadSelection_ = selection.has_value();
            press_ = in.cell;
            moved_ = false;
            dragging_ = true;
            setSelection(host, SelectionBetween(press_, in.cell));
        } else if (in.type == EventType::PointerMoved && dragging_ && in.leftHeld) {
            moved_ = moved_ || !(in.cell == press_);
            setSelection(host, SelectionBetween(press_, in.cell));
        }
        if (!in.leftHeld && dragging_) {
            dragging_ = false;
            // A click outside the selection drops it; with none, a click selects one Cell.
            if (!moved_ && hadSelection_) setSelection(host, std::nullopt);
        }
    }
    void interrupt(ToolHost&) override { dragging_ = false; }
    bool busy() const override { return dragging_; }

  private:
    static void setSelection(ToolHost& host, std::optional<CellSpan> span) {
        std::optional<CellSpan>& selection = host.selection();
        if (selection) host.overlayChanged(CanvasRectOf(*selection));
        selection = span;
        if (!selection) return;
        host.overlayChanged(CanvasRectOf(*selection));
        host.showCoordinates(
            CoordinatesText(MouseButton::Left, {WidthOf(*selection), HeightOf(*selection)}));
    }
    CellPos press_;
    bool dragging_ = false;
    bool moved_ = false;         // the pointer has left the press's Cell
    bool hadSelection_ = false;  // when the drag began
};

class GradientTool : public CanvasTool {
  public:
    void handle(ToolHost& host, const CanvasInput& in) override {
        ShadingState& s = host.shading();
        if (in.pressed() && !active_) {
            active_ = true;
            drag_ = GradientDrag{in.cell,
                                 in.cell,
                                 PressedButton(in),
                                 s.selectedStep,
                                 in.shift ? GradientShape::Radial : GradientShape::Linear,
                                 host.smoothing()};
            area_ = GradientArea(s.picture, in.cell, host.selection());
            steps_.clear();
            host.showCoordinates(CoordinatesText(drag_.button, in.cell));
        } else if (in.type == EventType::PointerMoved && active_ && !(in.cell == drag_.to)) {
            // The line where it was and where it goes, and the Cells whose Step changes: most
            // keep theirs, clamped before A or beyond B.
            host.overlayChanged(lineBounds());
            const std::vector<CellStep> before = std::move(steps_);
            drag_.to = in.cell;
            steps_ = GradientSteps(area_.cells, drag_);
            host.overlayChanged(lineBounds());
            if (before.size() != steps_.size()) {
                host.overlayChanged(CanvasRectOf(area_.bounds));
            } else {
                // A zoomed-in view copies a tile to every Cell it repaints, so rather than
                // their bounding box, bands of rows of Cells, each from its first changed Cell
                // to its last; a few bands, since each rectangle costs the view a paint.
                constexpr int kBands = 16;
                const int rows = HeightOf(area_.bounds);
                const int perBand = (rows + kBands - 1) / kBands;
                std::array<CellSpan, kBands> bands;
                bands.fill(kNoCells);
                for (std::size_t i = 0; i < steps_.size(); ++i) {
                    if (before[i].step == steps_[i].step) continue;
                    const CellPos c = steps_[i].cell;
                    CellSpan& band =
                        bands[static_cast<std::size_t>((c.y - area_.bounds.top) / perBand)];
                    band = IsEmpty(band)
                               ? CellSpan{c.x, c.y, c.x, c.y}
                               : CellSpan{std::min(band.left, c.x), std::min(band.top, c.y),
                                          std::max(band.right, c.x), std::max(band.bottom, c.y)};
                }
                for (const CellSpan& band : bands) {
                    if (!IsEmpty(band)) host.overlayChanged(CanvasRectOf(band));
                }
            }
            host.showCoordinates(CoordinatesText(drag_.button, in.cell));
        }
        if (!in.anyHeld() && active_) {
            const QRect shown = overlayBounds(host);
            active_ = false;
            // A drag that ends in the Cell where it began lays nothing.
            if (!steps_.empty() && !(drag_.to == drag_.from)) {
                host.cellsWritten(LaySteps(s, steps_));
            }
            steps_.clear();
            host.overlayChanged(shown);
        }
    }
    void interrupt(ToolHost& host) override { drop(host); }
    bool drop(ToolHost& host) override {
        if (!active_) return false;
        const QRect shown = overlayBounds(host);
        active_ = false;
        steps_.clear();
        host.overlayChanged(shown);
        return true;
    }
    bool busy() const override { return active_; }
    QRect overlayBounds(const ToolHost&) const override {
        if (!active_) return {};
        return CanvasRectOf(area_.bounds).united(lineBounds());
    }
    QRect hides(const ToolHost&) const override {
        // A tile on every Cell of a rectangle: a gradient over the selection.
        const bool whole =
            !steps_.empty() && steps_.size() == area_.cells.size() &&
            area_.cells.size() == static_cast<std::size_t>(WidthOf(area_.bounds)) *
                                      static_cast<std::size_t>(HeightOf(area_.bounds));
        return active_ && whole ? CanvasRectOf(area_.bounds) : QRect();
    }
    void paintOver(const ToolHost& host, QPainter& painter, const QRect& exposed) const override {
        if (!active_) return;
        const ShadingState& s = host.shading();
        // Each Step's tile is made once for the view's whole factor and the Ramp, zoomed in
        // as the view's pixels are, and copied to its Cells: Qt's scaling of every tile would
        // take most of a move's time.
        const qreal scale = painter.deviceTransform().m11();
        const int factor = scale > 1 && scale == std::floor(scale) ? static_cast<int>(scale) : 1;
        if (factor != tilesFactor_ || !(s.tileTable.ramp == tilesRamp_)) {
            tiles_ = {};
            tilesFactor_ = factor;
            tilesRamp_ = s.tileTable.ramp;
        }
        painter.save();
        painter.scale(1.0 / factor, 1.0 / factor);
        const QRect cells = CanvasRectOf(area_.bounds).intersected(exposed);
        const int firstRow = cells.top() / kTileHeight, lastRow = cells.bottom() / kTileHeight;
        const int firstColumn = cells.left() / kTileWidth, lastColumn = cells.right() / kTileWidth;
        // The area's Cells come row by row, each row left to right: a paint visits only those
        // of the rectangle it repaints (an area can be the whole picture, a part a few Cells).
        const auto byPlace = [](const CellPos& a, const CellPos& b) {
            return a.y != b.y ? a.y < b.y : a.x < b.x;
        };
        for (int y = firstRow; !cells.isEmpty() && y <= lastRow && !steps_.empty(); ++y) {
            auto at = std::lower_bound(area_.cells.begin(), area_.cells.end(),
                                       CellPos{firstColumn, y}, byPlace);
            for (; at != area_.cells.end() && at->y == y && at->x <= lastColumn; ++at) {
                const CellStep& cs = steps_[static_cast<std::size_t>(at - area_.cells.begin())];
                const QRect place = CellRect(cs.cell);
                QImage& tile = tiles_[static_cast<std::size_t>(cs.step)];
                if (tile.isNull()) {
                    tile = Rgb32Copy(s.tileTable.tiles[static_cast<std::size_t>(cs.step)], factor);
                }
                painter.drawImage(place.topLeft() * factor, tile);
            }
        }
        painter.restore();
        if (!lineBounds().intersects(exposed)) return;
        painter.setPen(QPen(Qt::black, 3));
        painter.drawLine(CellCentre(drag_.from), CellCentre(drag_.to));
        painter.setPen(QPen(Qt::white, 1));
        painter.drawLine(CellCentre(drag_.from), CellCentre(drag_.to));
    }

  private:
    static QPoint CellCentre(CellPos cell) {
        return {cell.x * kTileWidth + kTileWidth / 2, cell.y * kTileHeight + kTileHeight / 2};
    }
    static QRect CellRect(CellPos cell) {
        return {cell.x * kTileWidth, cell.y * kTileHeight, kTileWidth, kTileHeight};
    }
    QRect lineBounds() const {
        return QRect(CellCentre(drag_.from), CellCentre(drag_.to))
            .normalized()
            .adjusted(-3, -3, 3, 3);  // the 3-pixel pen's square caps on a slant
    }
    bool active_ = false;
    GradientDrag drag_;
    Region area_;
    std::vector<CellStep> steps_;                   // in the area's order, when not empty
    mutable std::array<QImage, kStepCount> tiles_;  // made as the paints need them
    mutable int tilesFactor_ = 0;
    mutable Ramp tilesRamp_;
};

class FloatTool : public CanvasTool {
  public:
    void handle(ToolHost& host, const CanvasInput& in) override {
        const std::optional<FloatingBlock>& floating = host.floating();
        if (in.pressed() && !dragging_ && !laid_ && floating) {
            if (in.type == EventType::LeftPressed && Contains(SpanOf(*floating), in.cell)) {
                if (in.ctrl) host.stampFloating();
                dragging_ = true;
                press_ = in.cell;
                start_ = floating->position;
            } else {
                // The click that lays it does nothing else, up to its release.
                host.layFloating();
                laid_ = true;
            }
        } else if (in.type == EventType::PointerMoved && dragging_ && floating) {
            host.moveFloating(DraggedTo(start_, press_, in.cell));
        }
        if (!in.anyHeld()) {
            dragging_ = false;
            laid_ = false;
        }
    }
    void interrupt(ToolHost&) override {
        dragging_ = false;
        laid_ = false;
    }
    bool busy() const override { return dragging_ || laid_; }

  private:
    bool dragging_ = false;
    bool laid_ = false;
    CellPos press_;
    CellPos start_;
};

}  // namespace

std::unique_ptr<CanvasTool> MakePaintTool() {
    return std::make_unique<PaintTool>();
}
std::unique_ptr<CanvasTool> MakeSelectTool() {
    return std::make_unique<SelectTool>();
}
std::unique_ptr<CanvasTool> MakeGradientTool() {
    return std::make_unique<GradientTool>();
}
std::unique_ptr<CanvasTool> MakeFloatTool() {
    return std::make_unique<FloatTool>();
}

namespace {

// The painting tools share the one paint tool, so that a Shift line goes on from the last
// stroke whichever of them made it.
const ToolDescriptor kTools[] = {
    {"lighten", 'L',
     "lighten: the left button moves a cell one step towards colour D, the right button one "
     "step towards colour A. Key L",
     MakePaintTool, kLighten},
    {"darken", 'D',
     "darken: the left button moves a cell one step towards colour A, the right button one "
     "step towards colour D. Key D",
     MakePaintTool, kDarken},
    {"paint", 'P',
     "paint: the left button gives a cell the step chosen on the strip (or with the keys 1 to "
     "9, 0, - and =); the right button does nothing. Key P",
     MakePaintTool, kPaint},
    {"select", 'S',
     "select: drag a rectangle of cells; drag inside it to move them (with Ctrl, a copy). "
     "Ctrl+C, Ctrl+X, Ctrl+V, Delete, H and V flip. Key S",
     MakeSelectTool, kLighten, false},
    {"gradient", 'G',
     "gradient: drag from where the strip's step goes to where the ramp ends (the right "
     "button: towards step 0), over the selection or the region under the press; Shift makes "
     "it round. Key G",
     MakeGradientTool, kLighten, false, false},
};

}  // namespace

std::span<const ToolDescriptor> Tools() {
    return kTools;
}

int ToolIndex(std::string_view name) {
    for (std::size_t i = 0; i < std::size(kTools); ++i) {
        if (kTools[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace karvo
