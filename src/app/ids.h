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
    kFillKeyId = 1009,
    kSmoothingKeyId = 1010,
    kEscapeKeyId = 1011,
    kEnterKeyId = 1012,
    kDeleteKeyId = 1013,
    kFlipKeyId = 1014,  // 0 left to right, 1 top to bottom, in the event's x
    kSelectAllKeyId = 1015,
    kCopyKeyId = 1016,
    kCutKeyId = 1017,
    kPasteKeyId = 1018,
    // The view (view_commands.cpp): numbers from 1100 up.
    kZoomKeyId = 1100,     // one level in (x 1) or out (x -1); Ctrl with the wheel too
    kZoomOneKeyId = 1101,  // back to 1:1
    kScrollKeyId = 1102,   // the ViewScroll in the event's x
    kReferenceShownKeyId = 1103,
    kReferenceOpacityKeyId = 1104,
    kSpaceBarId = 1105,        // held (x 1) or let go (x 0), while a reference image shows
    kReferenceDragId = 1106,   // a drag with the space bar held, in Canvas pixels
    kReferenceScaleId = 1107,  // the wheel with the space bar held: a step larger (x 1) or smaller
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
    kMenuNew = 7,
    kMenuReferenceImage = 20,
    kMenuDropReferenceImage = 21,
};

// What the scrolling keys do, in the x of a kScrollKeyId event.
enum ViewScroll : int { kPageUp = 0, kPageDown = 1, kToTheTop = 2, kToTheEnd = 3 };

constexpr int kAutosaveIntervalMs = 60000;

}  // namespace karvo
