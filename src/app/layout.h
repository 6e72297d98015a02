// Where the controls go. The one place that knows the window's geometry.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>

class QWidget;

namespace karvo {

struct ControlPlaces {
    QSize window;  // inner size, menu bar included
    QRect previewPane;
    QRect scrollArea;
    QRect coordinatesLabel;
    QRect stepStrip;
    std::array<QRect, 4> colourSelectors;
    QRect toolSelector;
    QPoint markerBand;  // on the window surface, below the strip
};

// H is the primary screen's height less this margin; computed once before the window opens.
int WindowHeight(int screenHeight);
ControlPlaces CompactPlaces(int h);

// The pointer's x from the control's left edge when it lies inside the control, else -1.
// Positions are taken on the window surface; outside it both coordinates count as -1.
int PointerXInControl(const QWidget* surface, const QWidget* control);

}  // namespace karvo
