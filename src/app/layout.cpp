#include "app/layout.h"

#include <QCursor>
#include <QWidget>

#include "engine/step_tiles.h"

namespace karvo {
namespace {

constexpr int kCompactWidth = 744;
constexpr int kCompactScreenMargin = 72;
constexpr int kPreviewBorder = 2;
constexpr int kSelectorWidth = 40;
constexpr int kSelectorHeight = 24;

}  // namespace

int WindowHeight(int screenHeight) {
    return screenHeight - kCompactScreenMargin;
}

ControlPlaces CompactPlaces(int h) {
    ControlPlaces p;
    p.window = QSize(kCompactWidth, h);
    // The pane's image is 80 x (H - 60); its sunken border adds two pixels on each side.
    p.previewPane = QRect(0, 0, 80 + 2 * kPreviewBorder, h - 60 + 2 * kPreviewBorder);
    p.scrollArea = QRect(p.previewPane.right() + 1, 0, 661, h - 60);
    p.coordinatesLabel = QRect(84, h - 52, 48, 32);
    p.stepStrip = QRect(132, h - 52, kStripWidth, kStripHeight);
    for (int i = 0; i < 4; ++i) {
        p.colourSelectors[static_cast<std::size_t>(i)] =
            QRect(236 + i * kSelectorWidth, h - 52, kSelectorWidth, kSelectorHeight);
    }
    p.toolSelector = QRect(0, h - 52, 80, 24);
    p.markerBand = QPoint(p.stepStrip.left(), p.stepStrip.bottom() + 1);
    return p;
}

int PointerXInControl(const QWidget* surface, const QWidget* control) {
    QPoint w = surface->mapFromGlobal(QCursor::pos());
    if (!surface->rect().contains(w)) w = QPoint(-1, -1);
    const QRect g(control->mapTo(surface, QPoint(0, 0)), control->size());
    if (g.contains(w)) return w.x() - g.left();
    return -1;
}

}  // namespace karvo
