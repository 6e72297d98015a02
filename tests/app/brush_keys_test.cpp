// The keys for the brush, the Steps, the tools and the mirror, and the outline over the
// Canvas, in the real window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTest>

#include "app/ids.h"
#include "app_test_support.h"
#include "engine/render.h"
#include "engine/tools.h"
#include "files/png_export.h"
#include "files/project_file.h"
#include "test_support.h"

namespace karvo {
namespace {

using test::Activated;
using test::InFreshFolder;
using test::Key;

void Send(MainWindow& w, QEvent::Type type, QPoint cell, Qt::MouseButton button,
          Qt::MouseButtons held) {
    const QPointF at(8 * cell.x() + 3, 16 * cell.y() + 5);
    QMouseEvent event(type, at, w.canvas()->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(w.canvas(), &event);
}

// The Step keys, the tool keys and the brush keys, with the focus on three controls.
TEST(Keys, StepsToolsAndTheBrushWhereverTheFocusIs) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    QWidget* focuses[] = {w.colourSelector(1), w.toolSelector(), w.canvas()};
    const Qt::Key stepKeys[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3,     Qt::Key_4,
                                Qt::Key_5, Qt::Key_6, Qt::Key_7,     Qt::Key_8,
                                Qt::Key_9, Qt::Key_0, Qt::Key_Minus, Qt::Key_Equal};
    for (QWidget* focus : focuses) {
        const std::string where = focus->metaObject()->className();
        for (int step = 0; step < 12; ++step) {
            w.toolSelector()->setCurrentIndex(kLighten);
            Key(w, focus, QKeySequence(stepKeys[step]));
            EXPECT_EQ(w.state().selectedStep, step) << where;
            EXPECT_EQ(w.toolSelector()->currentIndex(), kPaint) << where;
            // The marker lies under the tile, as after a click on it.
            Image band(kMarkerBandWidth, kMarkerBandHeight);
            DrawMarkerBand(band, w.state().marker, step);
            EXPECT_TRUE(test::SameImage(w.markerBand(), band)) << where << " step " << step;
        }
        const std::pair<Qt::Key, int> tools[] = {{Qt::Key_L, kLighten},
                                                 {Qt::Key_D, kDarken},
                                                 {Qt::Key_P, kPaint},
                                                 {Qt::Key_L, kLighten}};
        for (const auto& [key, item] : tools) {
            Key(w, focus, QKeySequence(key));
            EXPECT_EQ(w.toolSelector()->currentIndex(), item) << where;
        }
        // Up from 1 to 9 and no further, down to 1 and no further.
        const std::pair<Qt::Key, int> sizes[] = {
            {Qt::Key_BracketRight, 3}, {Qt::Key_BracketRight, 5}, {Qt::Key_BracketRight, 7},
            {Qt::Key_BracketRight, 9}, {Qt::Key_BracketRight, 9}, {Qt::Key_BracketLeft, 7},
            {Qt::Key_BracketLeft, 5},  {Qt::Key_BracketLeft, 3},  {Qt::Key_BracketLeft, 1},
            {Qt::Key_BracketLeft, 1}};
        for (const auto& [key, size] : sizes) {
            Key(w, focus, QKeySequence(key));
            EXPECT_EQ(w.state().brush.size, size) << where;
        }
        Key(w, focus, QKeySequence(Qt::Key_M));
        EXPECT_TRUE(w.state().brush.symmetry.on()) << where;
        Key(w, focus, QKeySequence(Qt::Key_M));
        EXPECT_FALSE(w.state().brush.symmetry.on()) << where;
    }
    EXPECT_EQ(w.state().picture, Picture());  // keys alone change no Cell
    EXPECT_TRUE(s.log->messages.isEmpty());
}

TEST(Keys, StepKeysOnAnotherTabOfTheSidePanel) {
    if (test::TestLayout() != Layout::Wide) GTEST_SKIP() << "the side panel is the wide layout's";
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    w.sidePanel()->setCurrentIndex(2);
    Key(w, w.canvas(), QKeySequence(Qt::Key_0));
    EXPECT_EQ(w.state().selectedStep, 9);
    EXPECT_EQ(w.toolSelector()->currentIndex(), kPaint);
    EXPECT_FALSE(w.markerBandView()->isVisible());  // the arrow shows with its page
    w.sidePanel()->setCurrentIndex(0);
}

TEST(Keys, DoNothingWhileARequesterIsAnswered) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    s.log->answers.push_back("");
    s.log->onAnswer = [&] {
        for (const Qt::Key key : {Qt::Key_5, Qt::Key_D, Qt::Key_BracketRight, Qt::Key_M}) {
            Key(w, w.canvas(), QKeySequence(key));
        }
    };
    Key(w, w.canvas(), QKeySequence(Qt::CTRL | Qt::Key_O));
    QApplication::processEvents();
    EXPECT_EQ(s.log->requests.size(), 1u);
    EXPECT_EQ(w.state().selectedStep, 0);
    EXPECT_EQ(w.toolSelector()->currentIndex(), kLighten);
    EXPECT_EQ(w.state().brush.size, 1);
    EXPECT_FALSE(w.state().brush.symmetry.on());
}

// A key pressed during a stroke takes effect for the rest of it; the stroke stays one step,
// and a Cell under both events changes once.
TEST(Keys, ABrushStrokeIsOneUndoStep) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    const Picture blank = w.state().picture;
    Key(w, w.canvas(), QKeySequence(Qt::Key_BracketRight));
    Send(w, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    Key(w, w.canvas(), QKeySequence(Qt::Key_M));
    Send(w, QEvent::MouseMove, {11, 10}, Qt::NoButton, Qt::LeftButton);
    Send(w, QEvent::MouseButtonRelease, {11, 10}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(w.state().picture.at(9, 9).step, 1);    // the first event's square
    EXPECT_EQ(w.state().picture.at(10, 10).step, 1);  // under both events, changed once
    EXPECT_EQ(w.state().picture.at(71, 10).step, 0);  // mirrored only from the move on
    EXPECT_EQ(w.state().picture.at(70, 10).step, 1);  // the move sweeps from the press's Cell
    EXPECT_EQ(w.state().picture.at(67, 10).step, 1);
    EXPECT_EQ(w.state().picture.at(8, 10).step, 0);  // outside both squares
    EXPECT_EQ(w.state().history.undoCount(), 1u);
    Key(w, w.canvas(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(w.state().picture, blank);
}

// The outline shows on the view where the pointer is, and never reaches the Canvas image or
// an export.
TEST(Outline, FollowsThePointerOverTheViewOnly) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    CanvasView& view = *w.canvas();
    Send(w, QEvent::MouseMove, {5, 5}, Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(view.outline().empty());  // the smallest brush shows as it always did
    Key(w, w.canvas(), QKeySequence(Qt::Key_BracketRight));
    Key(w, w.canvas(), QKeySequence(Qt::Key_BracketRight));
    Send(w, QEvent::MouseMove, {5, 5}, Qt::NoButton, Qt::NoButton);
    ASSERT_EQ(view.outline().size(), 1u);
    EXPECT_EQ(view.outline()[0], QRect(8 * 3, 16 * 3, 8 * 5, 16 * 5));
    const QImage shown = view.grab(QRect(0, 0, 160, 160)).toImage();
    EXPECT_NE(shown.pixel(8 * 3 + 1, 16 * 3 + 1) & 0xFFFFFF, 0u);  // the outline's white
    EXPECT_EQ(shown.pixel(8 * 5, 16 * 5 + 8) & 0xFFFFFF, 0u);      // inside: the black Cell
    Key(w, w.canvas(), QKeySequence(Qt::Key_M));
    ASSERT_EQ(view.outline().size(), 2u);
    EXPECT_EQ(view.outline()[1], QRect(8 * 72, 16 * 3, 8 * 5, 16 * 5));

    // No move is reported to the tools without a button, so nothing was drawn.
    EXPECT_EQ(w.state().picture, Picture());
    const Image& canvas = w.state().canvas.image();
    EXPECT_TRUE(std::all_of(canvas.pixels().begin(), canvas.pixels().end(),
                            [](Colour c) { return c == kBlack; }));
    s.choose(kMenuExportPng, "pic");
    const test::DecodedPng png = test::DecodePng("pic.png");
    ASSERT_TRUE(png.ok);
    EXPECT_TRUE(test::SameBytes(png.bytes, test::PngBytesOf(canvas, png.alpha, kCanvasHeight)));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    EXPECT_TRUE(view.outline().empty());
}

// B makes the brush round at the same size and back: the readout says so, the outline is its
// rows, drawn as one shape, and a stroke covers those Cells.
TEST(Outline, TheRoundBrushShowsItsShape) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    CanvasView& view = *w.canvas();
    const auto* readout = qobject_cast<QLabel*>(w.menuBar()->cornerWidget());
    ASSERT_TRUE(readout);
    for (int i = 0; i < 2; ++i) Key(w, w.canvas(), QKeySequence(Qt::Key_BracketRight));
    Key(w, w.canvas(), QKeySequence(Qt::Key_B));
    EXPECT_TRUE(w.state().brush.round);
    EXPECT_EQ(w.state().brush.size, 5);
    EXPECT_TRUE(readout->text().startsWith("round 5")) << readout->text().toStdString();
    Send(w, QEvent::MouseMove, {10, 10}, Qt::NoButton, Qt::NoButton);
    const std::vector<QRect> expected = {QRect(8 * 9, 16 * 9, 8 * 3, 16),
                                         QRect(8 * 8, 16 * 10, 8 * 5, 16),
                                         QRect(8 * 9, 16 * 11, 8 * 3, 16)};
    EXPECT_EQ(view.outline(), expected);
    const QImage shown = view.grab(QRect(0, 0, 200, 240)).toImage();
    EXPECT_EQ(shown.pixel(8 * 8 + 4, 16 * 9 + 8) & 0xFFFFFF, 0u);  // a corner left out
    bool edge = false;  // the shape's white edge, a pixel wide, near column 9's left side
    for (int x = 8 * 9 - 2; x <= 8 * 9 + 2; ++x)
        edge = edge || (shown.pixel(x, 16 * 9 + 8) & 0xFFFFFF) == 0xFFFFFF;
    EXPECT_TRUE(edge);
    EXPECT_EQ(shown.pixel(8 * 10 + 4, 16 * 10) & 0xFFFFFF, 0u);  // no line inside it
    Send(w, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    Send(w, QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton);
    int changed = 0;
    for (const Cell& cell : w.state().picture.cells()) changed += cell.step != 0;
    EXPECT_EQ(changed, 11);
    EXPECT_EQ(w.state().picture.at(8, 9).step, 0);
    EXPECT_EQ(w.state().picture.at(8, 10).step, 1);
    Key(w, w.canvas(), QKeySequence(Qt::Key_B));
    EXPECT_FALSE(w.state().brush.round);
    EXPECT_TRUE(readout->text().startsWith("brush 5")) << readout->text().toStdString();
}

// A move repaints only the outline's rectangles: whatever the outline paints must lie in them,
// or its right and bottom edges stay behind, cut off, on the screen.
TEST(Outline, EveryOutlineLiesWithinWhatIsRepaintedForIt) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    CanvasView& view = *w.canvas();
    for (int i = 0; i < 2; ++i) Key(w, w.canvas(), QKeySequence(Qt::Key_BracketRight));
    for (const bool round : {false, true}) {
        if (round) Key(w, w.canvas(), QKeySequence(Qt::Key_B));
        Send(w, QEvent::MouseMove, {10, 10}, Qt::NoButton, Qt::NoButton);
        QRegion repainted;
        for (const QRect& r : view.outline()) repainted += r;
        ASSERT_FALSE(repainted.isEmpty());
        const QRect around(0, 0, 200, 240);
        const QImage with = view.grab(around).toImage();
        view.showBrush(false);
        const QImage without = view.grab(around).toImage();
        view.showBrush(true);
        int outside = 0;
        for (int y = 0; y < around.height(); ++y) {
            for (int x = 0; x < around.width(); ++x) {
                if (with.pixel(x, y) != without.pixel(x, y) && !repainted.contains({x, y})) {
                    ++outside;
                }
            }
        }
        EXPECT_EQ(outside, 0) << (round ? "round" : "square");
    }
}

}  // namespace
}  // namespace karvo
