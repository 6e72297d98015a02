// The fixed ids by which events are routed: controls, the timer and the menu items.
#pragma once

namespace karvo {

enum Id : int {
    kMainWindowId = 0,
    kCanvasScrollAreaId = 9,
    kCoordinatesLabelId = 13,
    kCanvasId = 14,
    kStepStripViewId = 15,
    kColourSelectorAId = 16,
    kColourSelectorDId = 19,
    kToolSelectorId = 21,
    kPreviewPaneId = 24,
    kSidePanelId = 26,
    kAutosaveTimerId = 1000,
    // The window-wide keys, which have no control of their own.
    kUndoKeyId = 1001,
    kRedoKeyId = 1002,
    // SIGTERM, SIGHUP or SIGINT, as a close request.
    kSignalId = 1003,
};

enum MenuItem : int {
    kMenuOpen = 0,
    kMenuSave = 1,
    kMenuQuit = 2,
    kMenuExportAnsi = 3,
    kMenuAbout = 4,
    kMenuExportPng = 5,
    kMenuEraseTemporaryFile = 6,
};

constexpr int kAutosaveIntervalMs = 60000;

}  // namespace karvo
