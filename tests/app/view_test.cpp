// The view in the real window: the zoom of the Canvas view and the pointer at every level,
// the keys that scroll, a press on the preview pane, the readout, and the reference image.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <random>

#include "app/ids.h"
#include "app/reference_image.h"
#include "app_test_support.h"
#include "engine/readout.h"
#include "engine/render.h"
#include "engine/tools.h"
#include "engine/zoom.h"
#include "files/project_file.h"
#include "test_support.h"

namespace karvo {
namespace {

using test::Activated;
using test::InFreshFolder;
using test::Key;

constexpr int kQuarter = 0, kFour = 5;

// Ctrl+0, then Ctrl+= or Ctrl+- until the level is reached.
void ZoomTo(MainWindow& w, int level) {
    Key(w, w.canvas(), QKeySequence(Qt::CTRL | Qt::Key_0));
    for (int l = kOneToOneLevel; l < level; ++l) {
        Key(w, w.canvas(), QKeySequence(Qt::CTRL | Qt::Key_Equal));
    }
    for (int l = kOneToOneLevel; l > level; --l) {
        Key(w, w.canvas(), QKeySequence(Qt::CTRL | Qt::Key_Minus));
    }
    ASSERT_EQ(w.canvas()->zoom(), kZoomLevels[static_cast<std::size_t>(level)]);
}

// A mouse event at a point of the view, in the view's own pixels.
void SendAt(QWidget* view, QEvent::Type type, QPoint at, Qt::MouseButton button,
            Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, at, view->mapToGlobal(at), button, held, modifiers);
    QApplication::sendEvent(view, &event);
}

void WheelAt(QWidget* view, QPoint at, int notches, Qt::KeyboardModifiers modifiers) {
    QWheelEvent event(at, view->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &event);
}

// The first view pixel of a Canvas pixel at the view's zoom.
QPoint ViewPixelOf(const CanvasView& view, int cx, int cy) {
    return {ViewRunOf(cx, cx, view.zoom()).first, ViewRunOf(cy, cy, view.zoom()).first};
}

// The Cell under a point of the scroll area's viewport.
CellPos CellAtViewport(const MainWindow& w, QPoint onViewport) {
    const CanvasView& view = *w.canvas();
    const QPoint pixel = view.canvasPixelAt(view.mapFrom(w.scrollArea()->viewport(), onViewport));
    return CellUnderPointer(pixel.x(), pixel.y());
}

int CellRowInTheMiddle(const MainWindow& w) {
    const QWidget* viewport = w.scrollArea()->viewport();
    return CellAtViewport(w, QPoint(viewport->width() / 2, viewport->height() / 2)).y;
}

std::vector<CellPos> TouchedCells(const Picture& picture) {
    std::vector<CellPos> cells;
    for (int y = 0; y < kVisibleRows; ++y) {
        for (int x = 0; x < kVisibleColumns; ++x) {
            if (picture.at(x, y).step != 0) cells.push_back({x, y});
        }
    }
    return cells;
}

QString ReadoutOf(MainWindow& w) {
    const auto* label = qobject_cast<QLabel*>(w.menuBar()->cornerWidget(Qt::TopRightCorner));
    return label ? label->text() : QString("(no readout)");
}

QRgb ShownAt(CanvasView& view, QPoint at) {
    return view.grab(QRect(at, QSize(1, 1))).toImage().pixel(0, 0) & 0xFFFFFF;
}

// A press of the left button at a view point and its release: "lighten" on one Cell.
void ClickAt(CanvasView& view, QPoint at) {
    SendAt(&view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    SendAt(&view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// At every level the view pixel maps to the Cell that shows there: the last pixel of a Cell,
// the first of the next, the last Cell of the picture, and a drag past the edges clamped.
TEST(Zoom, ThePointerMapsToTheRightCellAtEveryLevel) {
    for (int level = 0; level < static_cast<int>(kZoomLevels.size()); ++level) {
        InFreshFolder folder;
        Activated s;
        MainWindow& w = *s.window;
        ZoomTo(w, level);
        CanvasView& view = *w.canvas();
        const Zoom zoom = view.zoom();
        SCOPED_TRACE("zoom " + ZoomText(zoom));
        EXPECT_EQ(view.size(),
                  QSize(ViewLength(kCanvasWidth, zoom), ViewLength(kCanvasHeight, zoom)));
        const QPoint lastOfFirst =
            ViewPixelOf(view, 2 * kTileWidth, 2 * kTileHeight) - QPoint(1, 1);
        struct Case {
            QPoint at;
            CellPos cell;
        } cases[] = {{{0, 0}, {0, 0}},
                     {lastOfFirst, {1, 1}},
                     {lastOfFirst + QPoint(1, 1), {2, 2}},
                     {ViewPixelOf(view, 8 * 40, 16 * 500), {40, 500}},
                     {QPoint(view.width() - 1, view.height() - 1), {79, 999}}};
        for (const Case& c : cases) {
            ClickAt(view, c.at);
            EXPECT_EQ(w.coordinatesLabel()->coordinates(),
                      CoordinatesText(MouseButton::Left, c.cell));
        }
        std::vector<CellPos> expected;
        for (const Case& c : cases) expected.push_back(c.cell);
        std::sort(expected.begin(), expected.end(),
                  [](CellPos a, CellPos b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
        EXPECT_EQ(TouchedCells(w.state().picture), expected);
        // Dragged past the edges, the pointer holds to the nearest Cell.
        SendAt(&view, QEvent::MouseButtonPress, {3, 3}, Qt::RightButton, Qt::RightButton);
        SendAt(&view, QEvent::MouseMove, {-40, -40}, Qt::NoButton, Qt::RightButton);
        EXPECT_EQ(w.coordinatesLabel()->coordinates(), CoordinatesText(MouseButton::Right, {0, 0}));
        SendAt(&view, QEvent::MouseMove, QPoint(view.width() + 40, view.height() + 40),
               Qt::NoButton, Qt::RightButton);
        EXPECT_EQ(w.coordinatesLabel()->coordinates(),
                  CoordinatesText(MouseButton::Right, {79, 999}));
        SendAt(&view, QEvent::MouseButtonRelease, {3, 3}, Qt::RightButton, Qt::NoButton);
    }
}

// Through every level in and out, by the keys and by Ctrl with the wheel, the Cell under the
// pointer stays under it wherever the view can scroll that far: its row at every level, its
// column too where the Canvas is wider than the view.
TEST(Zoom, KeepsTheCellUnderThePointer) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    CanvasView& view = *w.canvas();
    QWidget* viewport = w.scrollArea()->viewport();
    w.scrollArea()->verticalScrollBar()->setValue(16 * 500 - 200);
    const QPoint onViewport(8 * 30 + 3, 200 + 7);
    const CellPos cell = CellAtViewport(w, onViewport);
    ASSERT_EQ(cell, (CellPos{30, 500}));
    // The pointer stays where it is on the screen; the view's last move knows it while it is
    // over the Canvas, the cursor when the Canvas has shrunk away from under it.
    QCursor::setPos(viewport->mapToGlobal(onViewport));
    const auto move = [&] {
        SendAt(&view, QEvent::MouseMove, view.mapFrom(viewport, onViewport), Qt::NoButton,
               Qt::NoButton);
    };
    const auto check = [&](const char* how) {
        SCOPED_TRACE(std::string(how) + " to " + ZoomText(view.zoom()));
        const CellPos now = CellAtViewport(w, onViewport);
        EXPECT_EQ(now.y, cell.y);
        if (view.width() > viewport->width()) {
            EXPECT_EQ(now.x, cell.x);
        }
        // The outline's Cell follows, while the pointer is over the Canvas.
        if (view.rect().contains(view.mapFrom(viewport, onViewport))) {
            ASSERT_TRUE(view.pointerCell());
            EXPECT_EQ(*view.pointerCell(), QPoint(now.x, now.y));
        } else {
            EXPECT_FALSE(view.pointerCell());
        }
    };
    move();
    for (int i = 0; i < 3; ++i) {
        Key(w, &view, QKeySequence(Qt::CTRL | Qt::Key_Equal));
        check("in");
    }
    Key(w, &view, QKeySequence(Qt::CTRL | Qt::Key_Equal));  // at 4x already: no further
    EXPECT_EQ(view.zoom(), (Zoom{4, 1}));
    for (int i = 0; i < 5; ++i) {
        Key(w, &view, QKeySequence(Qt::CTRL | Qt::Key_Minus));
        check("out");
    }
    EXPECT_EQ(view.zoom(), (Zoom{1, 4}));
    Key(w, &view, QKeySequence(Qt::CTRL | Qt::Key_0));
    check("back");
    // Ctrl with the wheel over the Canvas, a notch a level.
    for (int i = 0; i < 3; ++i) {
        WheelAt(&view, view.mapFrom(viewport, onViewport), 1, Qt::ControlModifier);
        check("wheel in");
    }
    WheelAt(&view, view.mapFrom(viewport, onViewport), -2, Qt::ControlModifier);
    check("wheel out");
    EXPECT_EQ(view.zoom(), (Zoom{2, 1}));
    // A wheel without Ctrl is left to the scroll area, and the zoom stays.
    const QPoint at = view.mapFrom(viewport, onViewport);
    QWheelEvent plain(at, view.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &plain);
    EXPECT_FALSE(plain.isAccepted());
    EXPECT_EQ(view.zoom(), (Zoom{2, 1}));
    // With the pointer elsewhere, the middle of the view keeps its row.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    const int middle = CellRowInTheMiddle(w);
    QCursor::setPos(-100, -100);
    Key(w, &view, QKeySequence(Qt::CTRL | Qt::Key_Minus));
    EXPECT_EQ(view.zoom(), (Zoom{1, 1}));
    EXPECT_EQ(CellRowInTheMiddle(w), middle);
    EXPECT_EQ(w.state().picture, Picture());  // zooming changes no Cell
}

// At 1/4 the Canvas is narrower than the view: Ctrl with the wheel beside it zooms as over it,
// and the wheel alone there still scrolls.
TEST(Zoom, CtrlWheelBesideANarrowCanvasZooms) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    ZoomTo(w, kQuarter);
    QWidget* viewport = w.scrollArea()->viewport();
    const QPoint beside(viewport->width() - 10, viewport->height() / 2);
    ASSERT_FALSE(w.canvas()->geometry().contains(beside));
    QScrollBar* bar = w.scrollArea()->verticalScrollBar();
    WheelAt(viewport, beside, -1, Qt::NoModifier);
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(w.canvas()->zoom(), kZoomLevels[kQuarter]);
    WheelAt(viewport, beside, 1, Qt::ControlModifier);
    EXPECT_EQ(w.canvas()->zoom(), kZoomLevels[kQuarter + 1]);
}

// The pane follows the rows in view at every zoom: its top is the Canvas row at the top of
// the view over 8, so at 1/4 a scroll of 2 view pixels is one Preview row.
TEST(Zoom, ThePaneFollowsTheRowsInView) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    QScrollBar* bar = w.scrollArea()->verticalScrollBar();
    const struct {
        int level, scroll, offset;
    } cases[] = {{kQuarter, 1, 0}, {kQuarter, 2, 1}, {kQuarter, 501, 250},
                 {kFour, 31, 0},   {kFour, 32, 1},   {kFour, 4000, 125}};
    for (const auto& c : cases) {
        ZoomTo(w, c.level);
        bar->setValue(c.scroll);
        EXPECT_EQ(w.state().previewOffset, c.offset) << c.level << " " << c.scroll;
    }
    // At 1/4 the view shows four times the rows it shows at 1:1.
    ZoomTo(w, kOneToOneLevel);
    bar->setValue(0);
    const int rowsAtOne = CellRowInTheMiddle(w);
    ZoomTo(w, kQuarter);
    bar->setValue(0);
    EXPECT_NEAR(CellRowInTheMiddle(w), 4 * rowsAtOne, 3);
}

// What the view shows at its pixel (x, y): the Canvas pixel under it zoomed in, the average of
// the block under it zoomed out, each channel truncated.
QRgb ViewPixel(const Image& canvas, Zoom z, int x, int y) {
    int r = 0, g = 0, b = 0;
    const int cx = x * z.out / z.in, cy = y * z.out / z.in;
    for (int j = 0; j < z.out; ++j) {
        for (int i = 0; i < z.out; ++i) {
            const Colour c = canvas.pixel(cx + i, cy + j);
            r += RedOf(c);
            g += GreenOf(c);
            b += BlueOf(c);
        }
    }
    const int n = z.out * z.out;
    return qRgb(r / n, g / n, b / n) & 0xFFFFFF;
}

// A stroke at 4x and at 1/4 paints the Cells under the pointer, and the view shows them:
// each Canvas pixel a 4 x 4 square in, each block of 4 x 4 pixels averaged out.
TEST(Zoom, PaintingAtFourTimesAndAtAQuarter) {
    for (const int level : {kFour, kQuarter}) {
        InFreshFolder folder;
        Activated s;
        MainWindow& w = *s.window;
        CanvasView& view = *w.canvas();
        Key(w, &view, QKeySequence(Qt::Key_3));             // "paint" with Step 2, a medium shade
        Key(w, &view, QKeySequence(Qt::Key_BracketRight));  // a brush of 3 x 3, swept
        w.colourSelector(1)->setCurrentIndex(15);           // of white on black
        ZoomTo(w, level);
        SCOPED_TRACE(ZoomText(view.zoom()));
        const auto centre = [&](int x, int y) { return ViewPixelOf(view, 8 * x + 4, 16 * y + 8); };
        SendAt(&view, QEvent::MouseButtonPress, centre(2, 3), Qt::LeftButton, Qt::LeftButton);
        SendAt(&view, QEvent::MouseMove, centre(6, 3), Qt::NoButton, Qt::LeftButton);
        SendAt(&view, QEvent::MouseButtonRelease, centre(6, 3), Qt::LeftButton, Qt::NoButton);
        std::vector<CellPos> swept;
        for (int y = 2; y <= 4; ++y) {
            for (int x = 1; x <= 7; ++x) swept.push_back({x, y});
        }
        EXPECT_EQ(TouchedCells(w.state().picture), swept);  // from the press to the move
        QEvent leave(QEvent::Leave);  // the brush's outline goes with the pointer
        QApplication::sendEvent(&view, &leave);
        const Image& canvas = w.state().canvas.image();
        const QImage shown =
            view.grab(QRect(ViewPixelOf(view, 0, 0), ViewPixelOf(view, 8 * 8, 16 * 5))).toImage();
        const Zoom z = view.zoom();
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                ASSERT_EQ(shown.pixel(x, y) & 0xFFFFFF, ViewPixel(canvas, z, x, y))
                    << x << ", " << y;
            }
        }
        // Out, the medium shade shows as one grey between its two colours.
        if (level == kQuarter) {
            const QRgb grey = shown.pixel(centre(4, 3)) & 0xFFFFFF;
            EXPECT_GT(qRed(grey), 0);
            EXPECT_LT(qRed(grey), 255);
        }
    }
}

// Random Steps and Palette colours in every Cell, saved where the window starts from.
void SaveBusyPicture() {
    auto picture = std::make_unique<Picture>();
    std::mt19937 random(7);
    for (Cell& c : picture->cells()) {
        const auto colour = [&] { return static_cast<std::int32_t>(kPalette[random() % 16]); };
        c = {static_cast<std::int32_t>(random() % 12), colour(), colour(), colour(), colour()};
    }
    ASSERT_TRUE(SaveProject("autosave.ast", *picture));
}

// The first pixel of shown (the view's pixels from at on) that is not what the view should
// show of canvas, skipping those skip says; empty when there is none.
std::string FirstWrongPixel(const QImage& shown, QPoint at, const Image& canvas, Zoom z,
                            const std::function<bool(QPoint)>& skip = {}) {
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QPoint p = at + QPoint(x, y);
            if (skip && skip(p)) continue;
            const QRgb got = shown.pixel(x, y) & 0xFFFFFF,
                       want = ViewPixel(canvas, z, p.x(), p.y());
            if (got != want) {
                return QString("view pixel (%1, %2): %3, not %4")
                    .arg(p.x())
                    .arg(p.y())
                    .arg(got, 6, 16, QChar('0'))
                    .arg(want, 6, 16, QChar('0'))
                    .toStdString();
            }
        }
    }
    return {};
}

// Until the window has painted all it was asked to.
void Painted() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The view's pixels as the window holds them now, over the part in sight: what its repaints
// left there, where grab() would paint it all anew.
QImage HeldPixels(MainWindow& w, const QRect& part) {
    const QPoint corner = w.canvas()->mapTo(&w, part.topLeft());
    return w.screen()
        ->grabWindow(w.winId(), corner.x(), corner.y(), part.width(), part.height())
        .toImage();
}

// At every level each view pixel of a busy picture shows the Canvas pixel under it, or the
// average of the block under it, whatever part is repainted: the whole part in sight, and
// parts that begin and end inside a zoomed pixel, one pixel wide or high among them. The
// pane shows its image as it is.
TEST(Zoom, EveryLevelShowsTheCanvasPixelsWhateverPartIsRepainted) {
    InFreshFolder folder;
    SaveBusyPicture();
    Activated s;
    MainWindow& w = *s.window;
    CanvasView& view = *w.canvas();
    for (int level = 0; level < static_cast<int>(kZoomLevels.size()); ++level) {
        ZoomTo(w, level);
        SCOPED_TRACE("zoom " + ZoomText(view.zoom()));
        const QRect sight = view.visibleRegion().boundingRect();
        const QPoint c = sight.topLeft();
        const QRect parts[] = {sight, QRect(c + QPoint(5, 7), QSize(1, 30)),
                               QRect(c + QPoint(3, 2), QSize(37, 1)),
                               QRect(c + QPoint(13, 21), QSize(50, 41)),
                               QRect(view.width() - 3, view.height() - 2, 3, 2)};
        for (const QRect& part : parts) {
            const QImage shown = view.grab(part).toImage();
            ASSERT_EQ(shown.size(), part.size());
            EXPECT_EQ(FirstWrongPixel(shown, part.topLeft(), w.state().canvas.image(), view.zoom()),
                      "")
                << "part " << part.x() << ", " << part.y() << " " << part.width() << " x "
                << part.height();
        }
    }
    QWidget* pane = w.previewPane();
    const QImage shown = pane->grab().toImage();
    const Image& image = w.state().previewPane;
    const QRect inside = pane->contentsRect();
    std::string wrong;
    for (int y = 0; y < inside.height() && wrong.empty(); ++y) {
        for (int x = 0; x < inside.width() && wrong.empty(); ++x) {
            const Colour c = x < image.width() && y < image.height() ? image.pixel(x, y) : kBlack;
            const QRgb want = qRgb(RedOf(c), GreenOf(c), BlueOf(c)) & 0xFFFFFF;
            if ((shown.pixel(inside.topLeft() + QPoint(x, y)) & 0xFFFFFF) != want) {
                wrong = "pane pixel " + std::to_string(x) + ", " + std::to_string(y);
            }
        }
    }
    EXPECT_EQ(wrong, "");
}

// A floating block dragged at 1:1 and at 4x shows its Cells as they were before the lift, its
// old place black, the rest of the picture untouched: in the pixels the window holds after the
// drag's repaints, each of the old place and the new.
TEST(Zoom, AFloatingBlockShowsItsCellsAtOneAndAtFourTimes) {
    for (const int level : {kOneToOneLevel, kFour}) {
        InFreshFolder folder;
        SaveBusyPicture();
        Activated s;
        MainWindow& w = *s.window;
        CanvasView& view = *w.canvas();
        ZoomTo(w, level);
        Painted();  // with the scroll bars the zoom brings
        SCOPED_TRACE("zoom " + ZoomText(view.zoom()));
        const QRect sight = view.visibleRegion().boundingRect();
        const CellPos first =
            CellUnderPointer(view.canvasPixelAt(sight.topLeft() + QPoint(1, 1)).x(),
                             view.canvasPixelAt(sight.topLeft() + QPoint(1, 1)).y());
        const auto at = [&](int x, int y) {
            return ViewPixelOf(view, 8 * (first.x + x) + 4, 16 * (first.y + y) + 8);
        };
        Key(w, &view, QKeySequence(Qt::Key_S));
        SendAt(&view, QEvent::MouseButtonPress, at(2, 2), Qt::LeftButton, Qt::LeftButton);
        SendAt(&view, QEvent::MouseMove, at(5, 4), Qt::NoButton, Qt::LeftButton);
        SendAt(&view, QEvent::MouseButtonRelease, at(5, 4), Qt::LeftButton, Qt::NoButton);
        Painted();
        const Image before = w.state().canvas.image();
        // Lifted, then dragged a Cell right and down, in moves that each repaint two places.
        SendAt(&view, QEvent::MouseButtonPress, at(3, 3), Qt::LeftButton, Qt::LeftButton);
        SendAt(&view, QEvent::MouseMove, at(4, 3), Qt::NoButton, Qt::LeftButton);
        Painted();
        SendAt(&view, QEvent::MouseMove, at(4, 4), Qt::NoButton, Qt::LeftButton);
        Painted();
        SendAt(&view, QEvent::MouseButtonRelease, at(4, 4), Qt::LeftButton, Qt::NoButton);
        Painted();
        ASSERT_TRUE(w.session().floating());
        // In Canvas pixels: the old place, the new one and its outline (two pixels inside).
        const QRect old(8 * (first.x + 2), 16 * (first.y + 2), 8 * 4, 16 * 3);
        const QRect now = old.translated(8, 16);
        const QRect outlined = now.adjusted(2, 2, -2, -2);
        const QRect part =
            sight.intersected(QRect(ViewPixelOf(view, old.left() - 8, old.top() - 16),
                                    ViewPixelOf(view, now.right() + 9, now.bottom() + 17)));
        const QImage held = HeldPixels(w, part);
        std::string wrong;
        for (int y = 0; y < held.height() && wrong.empty(); ++y) {
            for (int x = 0; x < held.width() && wrong.empty(); ++x) {
                const QPoint v = part.topLeft() + QPoint(x, y);
                const QPoint c = view.canvasPixelAt(v);
                if (now.contains(c) && !outlined.contains(c)) continue;  // the dashed outline
                QRgb want = ViewPixel(before, view.zoom(), v.x(), v.y());
                if (outlined.contains(c)) {
                    const Colour was = before.pixel(c.x() - 8, c.y() - 16);
                    want = qRgb(RedOf(was), GreenOf(was), BlueOf(was)) & 0xFFFFFF;
                } else if (old.contains(c)) {
                    want = 0;
                }
                const QRgb got = held.pixel(x, y) & 0xFFFFFF;
                if (got != want) {
                    wrong = QString("view pixel (%1, %2): %3, not %4")
                                .arg(v.x())
                                .arg(v.y())
                                .arg(got, 6, 16, QChar('0'))
                                .arg(want, 6, 16, QChar('0'))
                                .toStdString();
                }
            }
        }
        EXPECT_EQ(wrong, "");
    }
}

// During a gradient's drag at 4x the window holds the tiles of the Steps it will lay, after
// moves that change a part of them, one back to the Cell of the press (which shows none of
// them) and one outside the selection: at the release the Canvas shows those Steps, pixel for
// pixel, outside the line and the selection's outline, and beyond the selection the picture
// as it was. A repaint of all in sight during the drag shows the same.
TEST(Zoom, AGradientDragAtFourTimesShowsTheStepsItLays) {
    InFreshFolder folder;
    SaveBusyPicture();
    Activated s;
    MainWindow& w = *s.window;
    CanvasView& view = *w.canvas();
    ZoomTo(w, kFour);
    Painted();  // with the scroll bars the zoom brings
    const QRect sight = view.visibleRegion().boundingRect();
    const QPoint corner = view.canvasPixelAt(sight.topLeft() + QPoint(1, 1));
    const CellPos first = CellUnderPointer(corner.x(), corner.y());
    const auto at = [&](int x, int y) {
        return ViewPixelOf(view, 8 * (first.x + x) + 4, 16 * (first.y + y) + 8);
    };
    Key(w, &view, QKeySequence(Qt::Key_S));
    SendAt(&view, QEvent::MouseButtonPress, at(1, 1), Qt::LeftButton, Qt::LeftButton);
    SendAt(&view, QEvent::MouseMove, at(12, 8), Qt::NoButton, Qt::LeftButton);
    SendAt(&view, QEvent::MouseButtonRelease, at(12, 8), Qt::LeftButton, Qt::NoButton);
    Key(w, &view, QKeySequence(Qt::Key_G));
    Painted();
    const Image before = w.state().canvas.image();
    const QRect selection(8 * (first.x + 1), 16 * (first.y + 1), 8 * 12, 16 * 8);
    // The line from the press's Cell to the pointer's, and the selection's outline. A line of
    // no length Qt draws wider, zoomed: a bar of 12 Canvas pixels.
    const auto skip = [&](int x, int y) {
        const int more = x == 3 && y == 3 ? 6 : 2;
        const QRect line = QRect(QPoint(8 * (first.x + 3) + 4, 16 * (first.y + 3) + 8),
                                 QPoint(8 * (first.x + x) + 4, 16 * (first.y + y) + 8))
                               .normalized()
                               .adjusted(-more, -more, more, more);
        return [&view, line, &selection](QPoint v) {
            const QPoint c = view.canvasPixelAt(v);
            return line.contains(c) ||
                   (selection.contains(c) && !selection.adjusted(2, 2, -2, -2).contains(c));
        };
    };
    const Zoom four = kZoomLevels[kFour];
    SendAt(&view, QEvent::MouseButtonPress, at(3, 3), Qt::LeftButton, Qt::LeftButton);
    for (const QPoint to : {at(6, 4), at(3, 3)}) {
        SendAt(&view, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        Painted();
    }
    EXPECT_EQ(FirstWrongPixel(HeldPixels(w, sight), sight.topLeft(), before, four, skip(3, 3)), "")
        << "back at the press";
    for (const QPoint to : {at(8, 6), at(16, 5), at(9, 6)}) {
        SendAt(&view, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        Painted();
    }
    const QImage held = HeldPixels(w, sight);
    const QImage repainted = view.grab(sight).toImage();
    SendAt(&view, QEvent::MouseButtonRelease, at(9, 6), Qt::LeftButton, Qt::NoButton);
    const Image& laid = w.state().canvas.image();
    ASSERT_NE(laid, before);  // the gradient was laid
    EXPECT_EQ(FirstWrongPixel(held, sight.topLeft(), laid, four, skip(9, 6)), "");
    EXPECT_EQ(FirstWrongPixel(repainted, sight.topLeft(), laid, four, skip(9, 6)), "");
}

// While a button is held the window paints at most once a frame: what a drag's moves change
// is painted by the frame's end with no further event, and what waits at the release at once.
// The events come the window system's way, so that the application knows the button held.
TEST(Zoom, ADragPaintsByTheFramesEndAndAllThatWaitsAtTheRelease) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    CanvasView& view = *w.canvas();
    Key(w, &view, QKeySequence(Qt::Key_3));    // "paint" with a medium shade
    w.colourSelector(1)->setCurrentIndex(15);  // of white on black
    Painted();
    QWindow* window = w.windowHandle();
    ASSERT_NE(window, nullptr);
    const auto at = [&](int x) { return view.mapTo(&w, ViewPixelOf(view, 8 * x + 4, 16 * 3 + 8)); };
    const QRect sight = view.visibleRegion().boundingRect();
    const Zoom one = view.zoom();
    // The brush's outline around the pointer's Cell.
    const auto besidePointer = [&](int x) {
        const QRect cell = QRect(8 * x, 16 * 3, 8, 16).adjusted(-2, -2, 2, 2);
        return [&view, cell](QPoint v) { return cell.contains(view.canvasPixelAt(v)); };
    };
    const auto wrong = [&](int pointer) {
        return FirstWrongPixel(HeldPixels(w, sight), sight.topLeft(), w.state().canvas.image(), one,
                               besidePointer(pointer));
    };
    QTest::mousePress(window, Qt::LeftButton, {}, at(2));
    ASSERT_EQ(QGuiApplication::mouseButtons(), Qt::LeftButton);
    for (int x = 3; x <= 8; ++x) QTest::mouseMove(window, at(x));
    EXPECT_TRUE(QTest::qWaitFor([&] { return wrong(8).empty(); })) << wrong(8);
    const Image painted = w.state().canvas.image();
    for (int x = 9; x <= 14; ++x) QTest::mouseMove(window, at(x));
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(14));
    ASSERT_NE(w.state().canvas.image(), painted);
    Painted();
    EXPECT_EQ(wrong(14), "");
}

// A press on the pane puts the row under it in the middle of the view; the drag goes on with
// the pane as it stood at the press, though the pane follows the view meanwhile.
TEST(Pane, APressScrollsToTheRowAndTheDragKeepsItsMapping) {
    for (const int level : {kOneToOneLevel, kQuarter, kFour}) {
        InFreshFolder folder;
        Activated s;
        MainWindow& w = *s.window;
        ZoomTo(w, level);
        SCOPED_TRACE(ZoomText(w.canvas()->zoom()));
        Key(w, w.canvas(), QKeySequence(Qt::Key_Home));
        ASSERT_EQ(w.state().previewOffset, 0);
        QWidget* pane = w.previewPane();
        const auto on = [&](int y) { return pane->contentsRect().topLeft() + QPoint(10, y); };
        SendAt(pane, QEvent::MouseButtonPress, on(400), Qt::LeftButton, Qt::LeftButton);
        EXPECT_EQ(CellRowInTheMiddle(w), 200);  // Preview row 400 of Cell row 200
        EXPECT_GT(w.state().previewOffset, 0);  // the pane has followed
        SendAt(pane, QEvent::MouseMove, on(440), Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(CellRowInTheMiddle(w), 220);  // (0 + 440) / 2: the press's mapping
        SendAt(pane, QEvent::MouseMove, on(-50), Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(w.scrollArea()->verticalScrollBar()->value(), 0);  // above row 0: the top
        SendAt(pane, QEvent::MouseButtonRelease, on(-50), Qt::LeftButton, Qt::NoButton);
        // The next press maps with the pane as it stands then.
        SendAt(pane, QEvent::MouseButtonPress, on(400), Qt::LeftButton, Qt::LeftButton);
        SendAt(pane, QEvent::MouseButtonRelease, on(400), Qt::LeftButton, Qt::NoButton);
        const int offset = w.state().previewOffset;
        SendAt(pane, QEvent::MouseButtonPress, on(400), Qt::LeftButton, Qt::LeftButton);
        EXPECT_EQ(CellRowInTheMiddle(w), (offset + 400) / 2);
        SendAt(pane, QEvent::MouseButtonRelease, on(400), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(w.state().picture, Picture());
    }
}

// PageUp and PageDown by a view, Home to the top, End to the last row that is not all black
// in the middle of the view (the top when every row is).
TEST(ScrollKeys, PagesTheTopAndTheLastRowShown) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    QScrollBar* bar = w.scrollArea()->verticalScrollBar();
    const int page = w.scrollArea()->viewport()->height();
    for (QWidget* focus : std::initializer_list<QWidget*>{w.canvas(), w.colourSelector(2)}) {
        bar->setValue(100);
        Key(w, focus, QKeySequence(Qt::Key_PageDown));
        EXPECT_EQ(bar->value(), 100 + page);
        Key(w, focus, QKeySequence(Qt::Key_PageUp));
        Key(w, focus, QKeySequence(Qt::Key_PageUp));
        EXPECT_EQ(bar->value(), 0);
        bar->setValue(5000);
        Key(w, focus, QKeySequence(Qt::Key_Home));
        EXPECT_EQ(bar->value(), 0);
        Key(w, focus, QKeySequence(Qt::Key_End));
        EXPECT_EQ(bar->value(), 0);  // nothing but black: row 0 stays at the top
    }
    EXPECT_EQ(w.colourSelector(2)->currentIndex(), 7);  // the keys never reached the selector
    ApplyAction(w.state(), w.state().ramp, MouseButton::Left, kLighten, 8 * 10, 16 * 700);
    Key(w, w.canvas(), QKeySequence(Qt::Key_End));
    EXPECT_EQ(CellRowInTheMiddle(w), 700);
    ZoomTo(w, kQuarter);
    Key(w, w.canvas(), QKeySequence(Qt::Key_Home));
    Key(w, w.canvas(), QKeySequence(Qt::Key_End));
    EXPECT_EQ(CellRowInTheMiddle(w), 700);
}

// The readout sits in the menu bar's corner, as short as the menu's own item, and follows
// the brush keys, the zoom and the reference image.
TEST(Readout, FollowsTheBrushAndTheView) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    EXPECT_EQ(ReadoutOf(w), "brush 1");
    QAction* file = w.menuBar()->actions().front();
    EXPECT_LE(w.menuBar()->cornerWidget()->sizeHint().height(),
              w.menuBar()->actionGeometry(file).height());
    Key(w, w.canvas(), QKeySequence(Qt::Key_BracketRight));
    Key(w, w.canvas(), QKeySequence(Qt::Key_BracketRight));
    Key(w, w.canvas(), QKeySequence(Qt::Key_M));
    Key(w, w.canvas(), QKeySequence(Qt::CTRL | Qt::Key_Equal));
    EXPECT_EQ(ReadoutOf(w), QString::fromUtf8("brush 5 \u00B7 left-right \u00B7 2x"));
    Key(w, w.canvas(), QKeySequence(Qt::CTRL | Qt::Key_0));
    Key(w, w.canvas(), QKeySequence(Qt::CTRL | Qt::Key_Minus));
    Key(w, w.canvas(), QKeySequence(Qt::CTRL | Qt::Key_Minus));
    EXPECT_EQ(ReadoutOf(w), QString::fromUtf8("brush 5 \u00B7 left-right \u00B7 1/4x"));
    // The whole text shows, inside the window, though it grew after the bar was laid out.
    Key(w, w.canvas(), QKeySequence(Qt::Key_T));  // the gradient's smoothing off
    QApplication::processEvents();
    const QWidget* corner = w.menuBar()->cornerWidget();
    const auto* label = qobject_cast<const QLabel*>(corner);
    ASSERT_TRUE(label);
    EXPECT_TRUE(ReadoutOf(w).endsWith(QString::fromUtf8("no smoothing \u00B7 1/4x")));
    EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()));
    EXPECT_LE(corner->geometry().right(), w.menuBar()->width() - 1);
}

// The selection's size shows while it is drawn with the select tool, and goes with it.
TEST(Readout, TheSelectionAsItIsDrawnAndWhenItGoes) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    CanvasView& view = *w.canvas();
    Key(w, &view, QKeySequence(Qt::Key_S));
    SendAt(&view, QEvent::MouseButtonPress, {8 * 2 + 1, 16 * 3 + 1}, Qt::LeftButton,
           Qt::LeftButton);
    SendAt(&view, QEvent::MouseMove, {8 * 13 + 1, 16 * 6 + 1}, Qt::NoButton, Qt::LeftButton);
    const QString under = QString::fromUtf8(" \u00B7 x 13 \u00B7 y 6 \u00B7 step 0");
    EXPECT_EQ(ReadoutOf(w), QString::fromUtf8("brush 1 \u00B7 selection 12 x 4") + under);
    SendAt(&view, QEvent::MouseButtonRelease, {8 * 13 + 1, 16 * 6 + 1}, Qt::LeftButton,
           Qt::NoButton);
    EXPECT_EQ(ReadoutOf(w), QString::fromUtf8("brush 1 \u00B7 selection 12 x 4") + under);
    s.choose(kMenuNew, "");  // a new picture keeps no selection
    EXPECT_EQ(ReadoutOf(w), QString::fromUtf8("brush 1") + under);
}

// Every text the readout can show fits beside the "file" menu in the compact window's 744
// pixels, in the font the window gives it, and the label is wide enough for each.
TEST(Readout, EveryStateFitsTheCompactWindow) {
    InFreshFolder folder;
    test::StartedWindow s(Layout::Compact);
    MainWindow& w = *s.window;
    const auto* label = qobject_cast<const QLabel*>(w.menuBar()->cornerWidget());
    ASSERT_TRUE(label);
    ASSERT_EQ(w.width(), 744);
    const int beside = w.menuBar()->actionGeometry(w.menuBar()->actions().front()).right() + 1;
    int widest = 0;
    std::string widestText;
    for (const int brush : {0, 1, 2}) {  // square, round, fill
        for (const SymmetryMode symmetry : {SymmetryMode::Off, SymmetryMode::LeftRight,
                                            SymmetryMode::TopBottom, SymmetryMode::FourFold}) {
            for (const Zoom zoom : kZoomLevels) {
                for (const bool floating : {false, true}) {
                    ReadoutState r;
                    r.brushSize = Brush::kLargest;
                    r.fill = brush == 2;
                    r.round = brush == 1;
                    r.symmetry = symmetry;
                    r.smoothing = false;
                    r.zoom = zoom;
                    r.selection = kWholePicture;
                    r.floating = floating;
                    r.referenceOpacity = 75;
                    r.pointer = CellPos{kVisibleColumns - 1, kVisibleRows - 1};
                    r.pointerStep = 11;
                    const std::string text = ReadoutText(r);
                    const int width =
                        label->fontMetrics().horizontalAdvance(QString::fromStdString(text));
                    if (width > widest) {
                        widest = width;
                        widestText = text;
                    }
                }
            }
        }
    }
    EXPECT_LE(widest, label->minimumWidth() - label->contentsMargins().right()) << widestText;
    EXPECT_LE(beside + label->minimumWidth(), 744) << widestText << ": " << widest;
}

// While the pointer is over the Canvas the readout ends with the Cell under it and the Step
// it shows, at every zoom and with every tool; it follows the pointer, not the last press,
// and the coordinates label keeps the last Cell acted on.
TEST(Readout, TheCellUnderThePointerAtEveryZoomAndWithEveryTool) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    CanvasView& view = *w.canvas();
    w.state().picture.at(30, 2).step = 7;
    w.state().canvas.redrawLater(w.state().picture);
    test::Paint(w, 5, 5);
    const std::string label = w.coordinatesLabel()->coordinates();
    const QString dot = QString::fromUtf8(" \u00B7 ");
    for (const int level : {kQuarter, kOneToOneLevel, kFour}) {
        ZoomTo(w, level);
        for (const Qt::Key tool : {Qt::Key_L, Qt::Key_S, Qt::Key_G, Qt::Key_F}) {
            Key(w, &view, QKeySequence(tool));
            const std::string at = std::to_string(level) + " " + std::to_string(tool);
            SendAt(&view, QEvent::MouseMove, ViewPixelOf(view, 8 * 30 + 7, 16 * 2 + 15),
                   Qt::NoButton, Qt::NoButton);
            EXPECT_TRUE(ReadoutOf(w).endsWith(dot + "x 30" + dot + "y 2" + dot + "step 7"))
                << at << ": " << ReadoutOf(w).toStdString();
            SendAt(&view, QEvent::MouseMove, ViewPixelOf(view, 0, 16 * 999), Qt::NoButton,
                   Qt::NoButton);
            EXPECT_TRUE(ReadoutOf(w).endsWith(dot + "x 0" + dot + "y 999" + dot + "step 0"))
                << at << ": " << ReadoutOf(w).toStdString();
            EXPECT_EQ(w.coordinatesLabel()->coordinates(), label) << at;
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(&view, &leave);
            EXPECT_FALSE(ReadoutOf(w).contains("step")) << at << ": " << ReadoutOf(w).toStdString();
            if (tool == Qt::Key_F) Key(w, &view, QKeySequence(Qt::Key_F));  // the fill off again
        }
    }
}

// A small picture to trace: white with a red square, written as PNG.
void WriteReference(const QString& path, QSize size = QSize(64, 48)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 8; y < 24; ++y) {
        for (int x = 8; x < 24; ++x) image.setPixel(x, y, qRgb(255, 0, 0));
    }
    ASSERT_TRUE(image.save(path));
}

// Opened, shown, cycled, moved and scaled, the reference image is never in the Cells, the
// Canvas image, the saved file, an export, the autosave or the history.
TEST(Reference, NeverInAnExportASavedFileOrTheHistory) {
    InFreshFolder folder;
    // A few Cells under the image's corner: a sparse picture, for a quick PNG.
    auto picture = std::make_unique<Picture>();
    picture->at(0, 0) = {2, test::C(0), test::C(15), test::C(7), test::C(15)};
    picture->at(3, 1) = {9, test::C(4), test::C(12), test::C(6), test::C(14)};
    ASSERT_TRUE(SaveProject("in.ast", *picture));
    Activated s;
    MainWindow& w = *s.window;
    s.choose(kMenuOpen, "in.ast");
    s.choose(kMenuSave, "before");
    s.choose(kMenuExportAnsi, "before");
    s.choose(kMenuExportPng, "before");
    const Image canvasBefore = w.state().canvas.image();
    const std::size_t steps = w.state().history.undoCount();

    WriteReference("trace.png");
    s.choose(kMenuReferenceImage, "trace.png");
    ASSERT_TRUE(w.canvas()->reference()->shown());
    EXPECT_TRUE(ReadoutOf(w).endsWith(QString::fromUtf8("\u00B7 reference 50%")));
    Key(w, w.canvas(), QKeySequence(Qt::Key_O));
    s.choose(kMenuSave, "after");
    s.choose(kMenuExportAnsi, "after");
    s.choose(kMenuExportPng, "after");
    test::Tick(w);
    for (const char* name : {".ast", ".ans", ".png"}) {
        EXPECT_EQ(test::ReadBytes(std::string("after") + name),
                  test::ReadBytes(std::string("before") + name))
            << name;
    }
    EXPECT_EQ(test::ReadBytes("autosave.ast"), EncodeProject(*picture));
    EXPECT_EQ(w.state().picture, *picture);
    EXPECT_TRUE(test::SameImage(w.state().canvas.image(), canvasBefore));
    EXPECT_EQ(w.state().history.undoCount(), steps);
}

// The "file" menu's item of that label.
QAction* FileItem(MainWindow& w, const QString& label) {
    for (QAction* a : w.menuBar()->actions().front()->menu()->actions()) {
        if (a->text() == label) return a;
    }
    ADD_FAILURE() << "no item " << label.toStdString();
    return nullptr;
}

TEST(Reference, ShownOverTheViewWithItsKeysAndItsMenuItems) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    CanvasView& view = *w.canvas();
    QAction* drop = FileItem(w, "drop reference image");
    ASSERT_TRUE(drop);
    EXPECT_FALSE(drop->isEnabled());  // nothing to drop
    WriteReference("trace.png");
    s.choose(kMenuReferenceImage, "");  // cancelled: nothing
    EXPECT_FALSE(view.reference()->loaded());
    EXPECT_FALSE(drop->isEnabled());
    EXPECT_EQ(s.log->requests.back().title, "reference image");
    EXPECT_EQ(s.log->requests.back().pattern, "image (*.png *.jpg *.jpeg *.PNG *.JPG *.JPEG)");
    s.choose(kMenuReferenceImage, "trace.png");
    EXPECT_TRUE(drop->isEnabled());
    // Top-left at the picture's, one image pixel a Canvas pixel, half over the black Canvas.
    const auto grey = [](QRgb c) { return qRed(c); };
    EXPECT_NEAR(grey(ShownAt(view, {2, 2})), 128, 2);
    EXPECT_NEAR(qRed(ShownAt(view, {10, 10})), 128, 2);
    EXPECT_EQ(qGreen(ShownAt(view, {10, 10})), 0);  // the red square
    EXPECT_EQ(ShownAt(view, {64, 2}), 0u);          // right of the image
    const std::pair<int, int> opacities[] = {{75, 191}, {25, 64}, {50, 128}};
    for (const auto& [percent, level] : opacities) {
        Key(w, &view, QKeySequence(Qt::Key_O));
        EXPECT_EQ(view.reference()->opacity(), percent);
        EXPECT_NEAR(grey(ShownAt(view, {2, 2})), level, 2);
    }
    Key(w, &view, QKeySequence(Qt::Key_R));
    EXPECT_EQ(ShownAt(view, {2, 2}), 0u);
    EXPECT_EQ(ReadoutOf(w), "brush 1");  // the opacity only while it shows
    Key(w, &view, QKeySequence(Qt::Key_R));
    EXPECT_NEAR(grey(ShownAt(view, {2, 2})), 128, 2);
    // At 4x it is zoomed with the view: the image's pixel (63, 0) at view (252..255, 0).
    ZoomTo(w, kFour);
    EXPECT_NEAR(grey(ShownAt(view, {255, 0})), 128, 2);
    EXPECT_EQ(ShownAt(view, {256, 0}), 0u);
    ZoomTo(w, kOneToOneLevel);
    s.choose(kMenuDropReferenceImage, "");
    EXPECT_FALSE(view.reference()->loaded());
    EXPECT_FALSE(drop->isEnabled());
    EXPECT_EQ(ShownAt(view, {2, 2}), 0u);
    EXPECT_TRUE(s.log->messages.isEmpty());
}

// With the space bar held a drag moves the image and the wheel scales it around the
// pointer; neither reaches the tools. Let go, the Canvas paints again.
TEST(Reference, TheSpaceBarMovesAndScalesIt) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    CanvasView& view = *w.canvas();
    WriteReference("trace.png");
    s.choose(kMenuReferenceImage, "trace.png");
    ZoomTo(w, kOneToOneLevel + 1);    // at 2x, view pixels are half Canvas pixels
    w.colourSelector(0)->setFocus();  // a focused selector does not open for the space bar
    QTest::keyPress(w.colourSelector(0), Qt::Key_Space);
    SendAt(&view, QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton, Qt::LeftButton);
    SendAt(&view, QEvent::MouseMove, {60, 100}, Qt::NoButton, Qt::LeftButton);
    SendAt(&view, QEvent::MouseButtonRelease, {60, 100}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(view.reference()->topLeft(), QPointF(20, 40));
    WheelAt(&view, {80, 120}, 1, Qt::NoModifier);  // over Canvas pixel (40, 60)
    EXPECT_DOUBLE_EQ(view.reference()->scale(), 1.1);
    // The point under the pointer stays: (40, 60) was image pixel (20, 20), and still is.
    EXPECT_NEAR(view.reference()->topLeft().x(), 40 - 20 * 1.1, 1e-9);
    EXPECT_NEAR(view.reference()->topLeft().y(), 60 - 20 * 1.1, 1e-9);
    WheelAt(&view, {80, 120}, -1, Qt::NoModifier);
    EXPECT_NEAR(view.reference()->scale(), 1.0, 1e-12);
    EXPECT_NEAR(view.reference()->topLeft().x(), 20, 1e-9);
    QTest::keyRelease(w.colourSelector(0), Qt::Key_Space);
    EXPECT_EQ(w.state().picture, Picture());  // no stroke while the hand was on the image
    EXPECT_EQ(view.zoom(), (Zoom{2, 1}));     // the wheel with the space bar did not zoom
    EXPECT_EQ(w.colourSelector(0)->currentIndex(), 0);
    ClickAt(view, {20, 20});
    EXPECT_EQ(w.state().picture.at(1, 0).step, 1);  // view (20, 20) at 2x: Cell (1, 0)
    // Without a reference image shown, the space bar does nothing of the kind.
    Key(w, &view, QKeySequence(Qt::Key_R));
    QTest::keyPress(&view, Qt::Key_Space);
    ClickAt(view, {20, 20});
    QTest::keyRelease(&view, Qt::Key_Space);
    EXPECT_EQ(w.state().picture.at(1, 0).step, 2);
}

// Crc32 of PNG chunks, to write a header that claims a size no test would decode.
std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (const unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

std::string BigEndian(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

void WritePngHeader(const std::string& path, std::uint32_t width, std::uint32_t height) {
    const auto chunk = [](const std::string& type, const std::string& data) {
        return BigEndian(static_cast<std::uint32_t>(data.size())) + type + data +
               BigEndian(Crc32(type + data));
    };
    const std::string ihdr =
        BigEndian(width) + BigEndian(height) + std::string("\x08\x02\0\0\0", 5);
    std::ofstream(path, std::ios::binary)
        << "\x89PNG\r\n\x1a\n" + chunk("IHDR", ihdr) + chunk("IDAT", "") + chunk("IEND", "");
}

// What is not an image, or is larger than 64 megapixels, is refused with a message and
// changes nothing; a JPEG opens; Qt's allocation limit is raised for one read only.
TEST(Reference, RefusedFilesAndTheAllocationLimit) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    std::ofstream("notes.png") << "not an image at all";
    WritePngHeader("huge.png", 8193, 8192);
    {
        QImage jpeg(40, 30, QImage::Format_RGB32);
        jpeg.fill(Qt::white);
        ASSERT_TRUE(jpeg.save("photo.jpg", "JPG"));
    }
    const struct {
        const char* file;
        const char* because;
    } refused[] = {{"notes.png", "it is not a PNG or JPEG image"},
                   {"huge.png", "it is 8193 x 8192 pixels, more than the 64 megapixels"},
                   {"missing.png", "there is no such file"}};
    for (const auto& r : refused) {
        s.choose(kMenuReferenceImage, r.file);
        ASSERT_FALSE(s.log->messages.isEmpty()) << r.file;
        EXPECT_TRUE(s.log->messages.back().startsWith(
            QString("could not open the reference image ") + r.file + ": " + r.because))
            << s.log->messages.back().toStdString();
        EXPECT_FALSE(w.canvas()->reference()->loaded());
    }
    s.choose(kMenuReferenceImage, "photo.jpg");
    EXPECT_TRUE(w.canvas()->reference()->shown());
    EXPECT_EQ(w.canvas()->reference()->bounds(), QRect(0, 0, 40, 30));
    // Under a limit of 1 MB a 4 MB image still opens, and the limit is as it was after.
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1);
    WriteReference("large.png", QSize(1024, 1024));
    s.choose(kMenuReferenceImage, "large.png");
    EXPECT_EQ(QImageReader::allocationLimit(), 1);
    QImageReader::setAllocationLimit(limit);
    EXPECT_EQ(w.canvas()->reference()->bounds(), QRect(0, 0, 1024, 1024));
    EXPECT_EQ(s.log->messages.size(), 3);
}

// A grey PNG one pixel wide, its rows written as zlib streams them: a few hundred kilobytes
// on disk for millions of rows.
void WriteColumnPng(const std::string& path, std::uint32_t height) {
    z_stream z{};
    ASSERT_EQ(deflateInit(&z, Z_BEST_COMPRESSION), Z_OK);
    std::vector<unsigned char> rows(1 << 16, 0x80);  // a filter byte and a grey pixel a row
    for (std::size_t i = 0; i < rows.size(); i += 2) rows[i] = 0;
    std::string idat;
    std::vector<unsigned char> out(1 << 16);
    std::uint64_t left = std::uint64_t{height} * 2;
    int flush = Z_NO_FLUSH;
    do {
        if (z.avail_in == 0 && flush == Z_NO_FLUSH) {
            const auto n = static_cast<uInt>(std::min<std::uint64_t>(left, rows.size()));
            z.next_in = rows.data();
            z.avail_in = n;
            left -= n;
            if (left == 0) flush = Z_FINISH;
        }
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        const int status = deflate(&z, flush);
        ASSERT_NE(status, Z_STREAM_ERROR);
        idat.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
        if (status == Z_STREAM_END) break;
    } while (true);
    deflateEnd(&z);
    const auto chunk = [](const std::string& type, const std::string& data) {
        return BigEndian(static_cast<std::uint32_t>(data.size())) + type + data +
               BigEndian(Crc32(type + data));
    };
    const std::string ihdr = BigEndian(1) + BigEndian(height) + std::string("\x08\0\0\0\0", 5);
    std::ofstream(path, std::ios::binary)
        << "\x89PNG\r\n\x1a\n" + chunk("IHDR", ihdr) + chunk("IDAT", idat) + chunk("IEND", "");
}

// PNG's reader takes no more than a million pixels a side, well inside the 64 megapixels:
// a taller image is refused with what the limit is, not as if it were no image at all.
TEST(Reference, APngTallerThanItsReaderTakesIsToldSo) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    WriteColumnPng("column.png", 1000000);
    WriteColumnPng("tall.png", std::uint32_t{1} << 26);  // 1 x 67,108,864: 64 megapixels
    s.choose(kMenuReferenceImage, "tall.png");
    ASSERT_EQ(s.log->messages.size(), 1);
    EXPECT_TRUE(s.log->messages[0].startsWith(
        "could not open the reference image tall.png: it is 1 x 67108864 pixels"))
        << s.log->messages[0].toStdString();
    EXPECT_TRUE(s.log->messages[0].contains("1000000 pixels")) << s.log->messages[0].toStdString();
    EXPECT_FALSE(w.canvas()->reference()->loaded());
    s.choose(kMenuReferenceImage, "column.png");  // at the limit: it opens
    EXPECT_EQ(s.log->messages.size(), 1) << s.log->messages.back().toStdString();
    EXPECT_EQ(w.canvas()->reference()->bounds(), QRect(0, 0, 1, 1000000));
}

}  // namespace
}  // namespace karvo
