// The fixed ids by which events are routed: controls, the timer and the menu items.
#pragma once

namespace karvo {

enum Id : int {
    // The window and its controls: fixed small ids, the same in both layouts.
    kMainWindowId = 0,
    kCanvasId = 14,
    kStepStripViewId = 15,
    kColourSelectorAId = 16,  // B, C and D follow
    kColourSelectorDId = 19,
    kSidePanelId = 26,
    // The timer, the window-wide keys and the signals have no control: numbers from 1000 up.
    kAutosaveTimerId = 1000,
    kUndoKeyId = 1001,
    kRedoKeyId = 1002,
    kSignalId = 1003,  // SIGTERM, SIGHUP or SIGINT, as a close request
    kBrushLargerKeyId = 1004,
    kBrushSmallerKeyId = 1005,
    kStepKeyId = 1006,  // the Step in the event's x
    kToolKeyId = 1007,  // the tool selector's item in the event's x
    kMirrorKeyId = 1008,
};

// The menu items: fixed ids, numbered as the items were first made (not in menu order); the
// export items' ids are also in the rows of the export formats (files/export_formats.h).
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
