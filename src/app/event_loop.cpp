// The routing table: every event the program reacts to passes here, through the rows in
// their order, then the end test. Qt's own loop does the waiting.
#include <QComboBox>

#include "app/ids.h"
#include "app/main_window.h"
#include "engine/tools.h"

namespace karvo {

void MainWindow::route(const Event& event) {
    // A modal dialog inside a row runs Qt's loop, which may deliver the timer or a selector
    // change: those wait until the event being routed has been through the table.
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
    if (e.kind == EventKind::Menu) runMenuCommand(e.source);

    const bool control = e.kind == EventKind::Control;
    const bool canvas = control && e.source == kCanvasId;
    const bool pressed = e.type == EventType::LeftPressed || e.type == EventType::RightPressed;
    // Autosave: every tick, whether or not anything changed.
    if (e.kind == EventKind::Timer && e.source == kAutosaveTimerId) keeper_.autosave();
    // Stroke begins: the first press on the Canvas (or a move with a button held) opens an
    // undo step; later presses and moves belong to it.
    if (canvas && (pressed || e.leftHeld || e.rightHeld)) state().history.beginStep();
    // Left action, then right action: one move with both buttons held runs both.
    if (canvas &&
        (e.type == EventType::LeftPressed || (e.type == EventType::PointerMoved && e.leftHeld))) {
        action(e, MouseButton::Left);
    }
    if (canvas &&
        (e.type == EventType::RightPressed || (e.type == EventType::PointerMoved && e.rightHeld))) {
        action(e, MouseButton::Right);
    }
    // Middle press: the Cell's Ramp and Step into the controls, unless a stroke is being made.
    if (canvas && e.type == EventType::MiddlePressed && !e.leftHeld && !e.rightHeld) {
        pickFromCell(e);
    }
    // Stroke ends: no button held any more on the Canvas.
    if (canvas && !e.leftHeld && !e.rightHeld) state().history.endStep(state().picture);
    // Undo and redo keys; nothing while a stroke is being made.
    if (control && (e.source == kUndoKeyId || e.source == kRedoKeyId)) {
        moveInHistory(e.source == kUndoKeyId ? HistoryMove::Undo : HistoryMove::Redo);
    }
    // Brush keys: one size larger or smaller, the mirror on or off.
    if (control && (e.source == kBrushLargerKeyId || e.source == kBrushSmallerKeyId ||
                    e.source == kMirrorKeyId)) {
        changeBrush(e.source);
    }
    // Step keys: as a click on that tile of the strip.
    if (control && e.source == kStepKeyId) {
        toolSelector()->setCurrentIndex(kPaint);
        state().selectedStep = e.x;
        showSelectedStep();
    }
    // Tool keys: the item of the tool selector.
    if (control && e.source == kToolKeyId) toolSelector()->setCurrentIndex(e.x);
    // Strip: any event of it chooses "paint", then the Step under the pointer.
    if (control && e.source == kStepStripViewId) {
        toolSelector()->setCurrentIndex(kPaint);
        selectStep();
    }
    // Colour selectors: any event of one reads the Ramp and rebuilds the tiles.
    if (control && e.source >= kColourSelectorAId && e.source <= kColourSelectorDId) {
        rebuildTiles();
    }
    // Side panel (wide layout): back on the first tab, the Step under the pointer again.
    if (control && e.source == kSidePanelId && sidePanel()) tabChanged();
    // Every turn: the pane follows the scroll.
    followScroll();

    if (e.kind == EventKind::CloseRequest || quitFlag_) {
        exitProgram(e.kind == EventKind::CloseRequest && e.source == kSignalId);
    }
}

}  // namespace karvo
