// The Canvas view on a display that scales by a fraction: the run sets QT_SCALE_FACTOR (1.25
// and 1.5, as Windows at 125 % and 150 %). What the window shows has every Canvas pixel on
// whole pixels of the display, one each at 1:1 and two by two at 2x, from the display pixel
// nearest the view's corner; the view's own size follows; and a click where the view says a
// Cell is reaches that Cell.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <cmath>

#include "app/canvas_view.h"
#include "app_test_support.h"
#include "engine/render.h"

namespace karvo {
namespace {

using test::StartedWindow;

QRgb Shown(Colour c) {
    return qRgb(RedOf(c), GreenOf(c), BlueOf(c));
}

// Compares the grabbed window with the Canvas at `scale` display pixels per Canvas pixel,
// over the Canvas pixels whose blocks lie whole inside the viewport; the number compared.
int CompareShown(MainWindow& w, int scale) {
    const qreal ratio = w.canvas()->devicePixelRatioF();
    const QImage shot = w.grab().toImage();
    EXPECT_DOUBLE_EQ(shot.devicePixelRatio(), ratio);
    const QPoint at = w.canvas()->mapTo(&w, QPoint(0, 0));
    const QPoint corner(qRound(at.x() * ratio), qRound(at.y() * ratio));
    const QWidget* viewport = w.scrollArea()->viewport();
    const QPoint vp = viewport->mapTo(&w, QPoint(0, 0));
    // The viewport's display pixels, its edges rounded as Qt rounds them.
    const QRect inside(QPoint(qRound(vp.x() * ratio), qRound(vp.y() * ratio)),
                       QPoint(qRound((vp.x() + viewport->width()) * ratio) - 1,
                              qRound((vp.y() + viewport->height()) * ratio) - 1));
    const Image& canvas = w.state().canvas.drawn(0, 3 * kTileHeight - 1);
    int compared = 0, wrong = 0;
    for (int y = 0; y < 3 * kTileHeight; ++y) {
        for (int x = 0; x < kCanvasWidth; ++x) {
            const QRect block(corner + QPoint(x, y) * scale, QSize(scale, scale));
            if (!inside.contains(block)) continue;
            ++compared;
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx) {
                    const QRgb got = shot.pixel(block.topLeft() + QPoint(dx, dy)) | 0xFF000000u;
                    if (got != Shown(canvas.pixel(x, y)) && wrong++ < 5) {
                        ADD_FAILURE() << "Canvas pixel " << x << "," << y << " at display "
                                      << block.x() + dx << "," << block.y() + dy << " shows "
                                      << std::hex << got << ", not " << Shown(canvas.pixel(x, y));
                    }
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    return compared;
}

TEST(ScaledDisplay, EveryCanvasPixelOnWholeDisplayPixels) {
    StartedWindow s;
    MainWindow& w = *s.window;
    CanvasView* view = w.canvas();
    const qreal ratio = view->devicePixelRatioF();
    ASSERT_NE(ratio, std::floor(ratio)) << "the run sets a fractional QT_SCALE_FACTOR";
    // Cells of several Steps on the first rows, the starting tool a Step brighter a click;
    // each click at the window's point the view gives for the Cell's middle.
    const auto click = [&](int cx, int cy) {
        const QPointF middle(cx * kTileWidth + kTileWidth / 2.0,
                             cy * kTileHeight + kTileHeight / 2.0);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier,
                          view->viewPointOf(middle).toPoint());
    };
    for (int step = 1; step <= 11; ++step) {
        for (int i = 0; i < step; ++i) click(step, 1);
        EXPECT_EQ(w.state().picture.at(step, 1).step, step);
    }
    for (int i = 0; i < 8; ++i) click(79, 2);
    EXPECT_EQ(w.state().picture.at(79, 2).step, 8);
    EXPECT_EQ(w.state().picture.at(0, 1).step, 0);
    EXPECT_EQ(w.state().picture.at(12, 1).step, 0);

    // 1:1 is one display pixel a Canvas pixel below a ratio of 2, and the view is as wide as
    // the Canvas's 640 display pixels, rounded up to the window's units.
    EXPECT_EQ(view->deviceZoom(), (Zoom{1, 1}));
    EXPECT_EQ(view->width(), static_cast<int>(std::ceil(kCanvasWidth / ratio - 1e-9)));
    EXPECT_EQ(CompareShown(w, 1), kCanvasWidth * 3 * kTileHeight);

    w.zoomBy(1);
    ASSERT_EQ(view->deviceZoom(), (Zoom{2, 1}));
    w.scrollArea()->horizontalScrollBar()->setValue(0);
    w.scrollArea()->verticalScrollBar()->setValue(0);
    EXPECT_GT(CompareShown(w, 2), 200 * 3 * kTileHeight);
}

}  // namespace
}  // namespace karvo
