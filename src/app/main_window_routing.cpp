// MainWindow's routing table: every event the program reacts to passes here, through the
// rows in their order, then the end test. Qt's own loop does the waiting. A menu item or a
// key comes as its row of the command table (commands.cpp), whose handler runs first.
#include <QComboBox>

#include "app/ids.h"
#include "app/main_window.h"

namespace karvo {

void MainWindow::route(const Event& event) {
    // A modal dialog inside a row runs Qt's loop, which may deliver the timer or a selector
    // change. The timer's tick saves at once: nothing changes the picture while a dialog is
    // open (it ended any stroke as it opened), and a crash behind a box left open for an hour
    // would otherwise lose that hour. The rest waits until the event being routed has been
    // through the table.
    if (routing_ && event.kind == EventKind::Timer && event.source == kAutosaveTimerId) {
        keeper_.autosave();
        return;
    }
    pending_.push_back(event);
    if (routing_) return;
    routing_ = true;
    while (!pending_.empty() && !finished_) {
        const Event e = pending_.front();
        pending_.pop_front();
        runRoutingTable(e);
    }
    pending_.clear();
    routing_ = false;
}

void MainWindow::runRoutingTable(const Event& e) {
    // A menu item or a key: the row of the command table.
    if (e.kind == EventKind::Command && e.command) e.command->run(*this);

    const bool control = e.kind == EventKind::Control;
    const bool canvas = control && e.source == kCanvasId;
    const bool pressed = e.type == EventType::LeftPressed || e.type == EventType::RightPressed;
    // Autosave: every tick, whether or not anything changed.
    if (e.kind == EventKind::Timer && e.source == kAutosaveTimerId) keeper_.autosave();
    // A press with no other button held while a stroke is under way: that stroke's release
    // was missed, and it ends before this one begins.
    if (canvas && ((e.type == EventType::LeftPressed && !e.rightHeld) ||
                   (e.type == EventType::RightPressed && !e.leftHeld))) {
        interruptStroke();
    }
    // Stroke begins: the first press on the Canvas (or a move with a button held) opens an
    // undo step; later presses and moves belong to it.
    if (canvas && (pressed || e.leftHeld || e.rightHeld)) beginStroke();
    // The tool: the brush's left action then its right action, a fill, select, the
    // gradient, or the floating block, each a class of its own (canvas_tools.cpp).
    if (canvas && e.type != EventType::MiddlePressed) session_->canvasEvent(e);
    // Middle press: the Cell's Ramp and Step into the controls, unless a stroke is being made.
    if (canvas && e.type == EventType::MiddlePressed && !e.leftHeld && !e.rightHeld) {
        pickFromCell(e);
    }
    // Stroke ends: no button held any more on the Canvas.
    if (canvas && !e.leftHeld && !e.rightHeld) endStroke();
    // Strip: any event of it chooses "paint" (unless the gradient is chosen), then the Step
    // under the pointer.
    if (control && e.source == kStepStripViewId) {
        choosePaintForAStep();
        selectStep();
    }
    // Colour selectors: any event of one reads the Ramp and rebuilds the tiles.
    if (control && e.source >= kColourSelectorAId && e.source <= kColourSelectorDId) {
        rebuildTiles();
    }
    // Side panel (wide layout): back on the first tab, the Step under the pointer again.
    if (control && e.source == kSidePanelId && sidePanel()) tabChanged();
    // The view: the zoom's wheel, a press on the pane, the reference image's space bar,
    // drag and wheel.
    if (control) viewEvent(e);
    // Every turn: the pane follows the scroll.
    followScroll();

    // The end: a stroke under way ends first, with the undo and redo pressed during it, so
    // that the picture kept is the one the user left.
    if (e.kind == EventKind::CloseRequest || quitFlag_) {
        endStroke();
        exitProgram(e.kind == EventKind::CloseRequest && e.source == kSignalId);
    }
}

}  // namespace karvo
