// The Canvas's interactive tools: each turns the pointer's presses, moves and releases into
// engine operations, and paints what it shows while it works over the view, never into it.
#pragma once

#include <QRect>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/event.h"
#include "engine/area.h"
#include "engine/blocks.h"
#include "engine/gradient.h"
#include "engine/shading_state.h"
#include "engine/stroke.h"
#include "engine/tools.h"

class QPainter;

namespace karvo {

// What a tool may use of the window, which stays the owner of the state.
class ToolHost {
  public:
    virtual ~ToolHost() = default;
    virtual ShadingState& shading() = 0;
    virtual const ShadingState& shading() const = 0;
    virtual Ramp selectorRamp() const = 0;
    // The engine's rule of the chosen painting tool (ToolItem: lighten, darken or paint).
    virtual int toolItem() const = 0;
    virtual void showCoordinates(const std::string& text) = 0;
    // Cells written through the engine's writer: what shows them is repainted, drawn now or
    // as their rows are shown, and the pane refreshed.
    virtual void cellsWritten(const Written& written) = 0;
    // What the tools show over the view changed within this rectangle of Canvas pixels.
    virtual void overlayChanged(const QRect& canvasRect) = 0;
    virtual std::optional<CellSpan>& selection() = 0;
    // The block that floats over the picture, if any: shown, moved and laid by the window.
    virtual const std::optional<FloatingBlock>& floating() const = 0;
    virtual void startFloating(FloatingBlock block) = 0;
    virtual void moveFloating(CellPos topLeft) = 0;
    virtual void layFloating() = 0;
    // A Ctrl+press on the floating block: a copy laid where it is (one undo step), and the
    // block goes on floating as a copy.
    virtual void stampFloating() = 0;
    // The brush is in fill mode, and the gradient smooths.
    virtual bool fillMode() const = 0;
    virtual bool smoothing() const = 0;
};

// A Canvas event as a tool sees it: the Cell under the pointer comes with the pixel.
struct CanvasInput {
    EventType type = EventType::None;  // LeftPressed, RightPressed, PointerMoved or Released
    int px = 0, py = 0;                // Canvas pixels at 1:1
    CellPos cell;
    bool leftHeld = false, rightHeld = false;
    bool shift = false, ctrl = false;
    bool pressed() const {
        return type == EventType::LeftPressed || type == EventType::RightPressed;
    }
    bool anyHeld() const { return leftHeld || rightHeld; }
};

class CanvasTool {
  public:
    virtual ~CanvasTool() = default;
    virtual void handle(ToolHost& host, const CanvasInput& input) = 0;
    // A dialog took the mouse, or a release was missed: the work in hand ends there.
    virtual void interrupt(ToolHost& host) = 0;
    // Escape or Ctrl+Z during a drag: true when the tool dropped what it had in hand.
    virtual bool drop(ToolHost&) { return false; }
    // From a press until no button is held.
    virtual bool busy() const = 0;
    // A new picture (an open, "new"): nothing to go on from.
    virtual void forget() {}
    // Over the view, in Canvas pixels at 1:1, within the exposed rectangle.
    virtual void paintOver(const ToolHost&, QPainter&, const QRect& /*exposed*/) const {}
    // The Canvas pixels paintOver may cover now.
    virtual QRect overlayBounds(const ToolHost&) const { return {}; }
    // The Canvas pixels paintOver covers whole with opaque pixels now: the view leaves the
    // picture under them unpainted.
    virtual QRect hides(const ToolHost&) const { return {}; }
};

// "lighten", "darken" and "paint" with the brush, its square swept along the stroke, or the
// fill of the region under the pointer.
std::unique_ptr<CanvasTool> MakePaintTool();
// "select": a rectangle of Cells, and the drag that moves it (Ctrl: a copy).
std::unique_ptr<CanvasTool> MakeSelectTool();
// "gradient": Steps along the Ramp from the press to the pointer, laid at the release.
std::unique_ptr<CanvasTool> MakeGradientTool();
// A floating block, whatever the tool: a drag inside moves it (with Ctrl, after laying a copy
// where it was), a press outside lays it.
std::unique_ptr<CanvasTool> MakeFloatTool();

// One tool of the selector, described once: the selector's items, the tool keys, the
// tooltips and the choice of the tool that takes a press all iterate the list. A new tool is
// a row of kTools (canvas_tools.cpp) and the class its factory makes.
struct ToolDescriptor {
    std::string_view name;                  // the selector's item
    char key;                               // the key that chooses it, a capital letter
    std::string_view tooltip;               // what the left and the right button do
    std::unique_ptr<CanvasTool> (*make)();  // tools with one factory share one instance
    int rule = kLighten;           // the engine's rule for the painting tools; the others ignore it
    bool showsBrush = true;        // the brush's outline follows the pointer
    bool stepChoosesPaint = true;  // the Step keys and the strip choose "paint"
};

// In the selector's order; the first is chosen at start.
std::span<const ToolDescriptor> Tools();
// The item of the tool of that name in the selector, or -1.
int ToolIndex(std::string_view name);

// The Canvas rectangle of a span of Cells.
QRect CanvasRectOf(const CellSpan& span);

}  // namespace karvo
