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
    kPreviewPaneId = 24,  // a press and a drag, at the pane image's pixel in the event's x, y
    kSidePanelId = 26,
    // The timer and the signals have no control: numbers from 1000 up.
    kAutosaveTimerId = 1000,
    kSignalId = 1003,  // SIGTERM, SIGHUP or SIGINT, as a close request
    // What the Canvas view reports beside its tools' events: numbers from 1100 up.
    kZoomWheelId = 1100,       // Ctrl with the wheel: a level in or out per notch
    kSpaceBarId = 1105,        // held or let go, while a reference image shows
    kReferenceDragId = 1106,   // a drag with the space bar held, in Canvas pixels
    kReferenceScaleId = 1107,  // the wheel with the space bar held: 10 % per notch
};

// The menu items: fixed ids, numbered as the items were first made (not in menu order). The
// command table (commands.cpp) gives each its label, keys and handler.
enum MenuItem : int {
    kMenuOpen = 0,
    kMenuSave = 1,
    kMenuQuit = 2,
    kMenuExportAnsi = 3,
    kMenuAbout = 4,
    kMenuExportPng = 5,
    kMenuEraseTemporaryFile = 6,
    kMenuNew = 7,
    kMenuReferenceImage = 20,
    kMenuDropReferenceImage = 21,
    kMenuReferenceToSteps = 22,
    kMenuReferenceToRampSteps = 23,
};

constexpr int kAutosaveIntervalMs = 60000;

}  // namespace karvo
