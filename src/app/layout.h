// Where the controls go, in the compact and in the wide window. The one place that knows
// the window's geometry; each executable chooses its layout.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>

class QWidget;

namespace karvo {

enum class Layout { Compact, Wide };

struct ControlPlaces {
    QSize window;             // inner size, menu bar included
    QRect previewPane;        // the framed view
    int paneImageHeight = 0;  // of the image inside the frame at start-up
    QRect scrollArea;
    QRect coordinatesLabel;
    QRect sidePanel;  // empty in the compact layout
    // On the window surface in the compact layout, on the page of the panel's first tab in
    // the wide one.
    QRect stepStrip;
    std::array<QRect, 4> colourSelectors;
    QRect toolSelector;
};

// H: the primary screen's height less the layout's margin, computed once before the window
// opens.
int WindowHeight(Layout layout, int screenHeight);
ControlPlaces PlacesOf(Layout layout, int h);

// The pane image's height after start-up, from the window's current inner height: it
// follows the window, four pixels short of the starting image's H - 60.
int PaneImageHeight(int windowHeight);

// The pointer's x from the control's left edge when it lies inside the control, else -1.
// Positions are taken on the window surface (outside it both coordinates count as -1) and
// the control's real place there, so a control on a tab page is tested where Qt put it.
int PointerXInControl(const QWidget* surface, const QWidget* control);

// The corner of the marker band: directly below the strip, where it really is on the
// surface.
QPoint MarkerBandOrigin(const QWidget* surface, const QWidget* stepStrip);

}  // namespace karvo
