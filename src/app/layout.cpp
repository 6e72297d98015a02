/*
 * Gives each control a fixed rectangle for the compact or wide layout from the window height H,
 * and finds the live positions of the pointer and the step strip on the window surface.
 * WindowHeight turns the screen height into H, which PlacesOf then takes; in the compact layout
 * the label, strip, selectors and tool selector share the band starting at H - 52. The pointer and
 * marker functions read where Qt really placed a widget rather than the fixed rectangles, so they
 * stay right when the strip sits on a tab page.
 */
#include "app/layout.h"

#include <QCursor>
#include <QWidget>

#include "engine/render.h"
#include "engine/step_tiles.h"

namespace karvo {
namespace {

constexpr int kPreviewBorder = 2;
constexpr int kSelectorWidth = 40;
constexpr int kSelectorHeight = 24;
constexpr int kGap = 8;

}  // namespace

int WindowHeight(Layout layout, int screenHeight) {
    // With a 1080-pixel screen, the wide layout gets H = 908 and the compact one H = 1008.
    return screenHeight - (layout == Layout::Wide ? 172 : 72);
}

ControlPlaces PlacesOf(Layout layout, int h) {
    const bool wide = layout == Layout::Wide;
    ControlPlaces p;
    p.window = QSize(wide ? 1384 : 744, h);
    // The pane's image is 80 x (H - 60); its sunken border adds two pixels on each side.
    p.paneImageHeight = h - 60;
    p.previewPane =
        QRect(0, 0, kPreviewWidth + 2 * kPreviewBorder, p.paneImageHeight + 2 * kPreviewBorder);
    // The pane starts at x 0, so its right() + 1 is its full width, kPreviewWidth + 4, and the
    // scroll area begins directly after it.
    p.scrollArea = QRect(p.previewPane.right() + 1, 0, 661, h - 60);
    p.coordinatesLabel = QRect(84, h - 52, 48, 32);
    // The strip and the selectors share one row; the wide layout moves it onto a tab page.
    const QPoint row = wide ? QPoint(80, 40) : QPoint(132, h - 52);
    p.stepStrip = QRect(row, QSize(kStripWidth, kStripHeight));
    // Each selector is 40 pixels wide, so the four lie at firstSelector + 0, 40, 80 and 120.
    const int firstSelector = row.x() + kStripWidth + kGap;
    for (int i = 0; i < 4; ++i) {
        p.colourSelectors[static_cast<std::size_t>(i)] =
            QRect(firstSelector + i * kSelectorWidth, row.y(), kSelectorWidth, kSelectorHeight);
    }
    if (wide) {
        const int panelX = p.scrollArea.right() + 1 + kGap;
        // The panel runs from panelX to the window's right edge, less one gap, and is as tall as
        // the scroll area.
        p.sidePanel = QRect(panelX, 0, p.window.width() - panelX - kGap, p.scrollArea.height());
        p.toolSelector =
            QRect(p.colourSelectors[3].right() + 1 + kGap, row.y(), 128, kSelectorHeight);
    } else {
        p.toolSelector = QRect(0, h - 52, 80, kSelectorHeight);
    }
    return p;
}

int PaneImageHeight(int windowHeight) {
    return windowHeight - 64;
}

int PointerXInControl(const QWidget* surface, const QWidget* control) {
    QPoint w = surface->mapFromGlobal(QCursor::pos());
    if (!surface->rect().contains(w)) w = QPoint(-1, -1);
    const QRect g(control->mapTo(surface, QPoint(0, 0)), control->size());
    // For a control at surface x 132 with the pointer at 150, this gives 18.
    if (g.contains(w)) return w.x() - g.left();
    return -1;
}

QPoint MarkerBandOrigin(const QWidget* surface, const QWidget* stepStrip) {
    return stepStrip->mapTo(surface, QPoint(0, stepStrip->height()));
}

}  // namespace karvo
