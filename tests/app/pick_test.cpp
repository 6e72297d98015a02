// The middle button on the Canvas: it takes a Cell's Ramp and Step into the controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QTabWidget>

#include "app/ids.h"
#include "app_test_support.h"
#include "engine/tools.h"
#include "test_support.h"

namespace karvo {
namespace {

using test::InFreshFolder;
using test::StartedWindow;

using test::C;

// The point is local to the canvas and mapped to global coordinates. sendEvent delivers the event
// synchronously, and `held` gives the buttons that are down after it.
void Send(MainWindow& w, QEvent::Type type, QPoint at, Qt::MouseButton button,
          Qt::MouseButtons held) {
    QMouseEvent event(type, at, w.canvas()->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(w.canvas(), &event);
}

// The release leaves only alsoHeld down, so a middle click can be made inside another button's
// stroke.
void MiddleClick(MainWindow& w, QPoint at, Qt::MouseButtons alsoHeld = Qt::NoButton) {
    Send(w, QEvent::MouseButtonPress, at, Qt::MiddleButton, alsoHeld | Qt::MiddleButton);
    Send(w, QEvent::MouseButtonRelease, at, Qt::MiddleButton, alsoHeld);
}

// These are the current indices of selectors A to D, in that order.
std::array<int, 4> Items(MainWindow& w) {
    return {w.colourSelector(0)->currentIndex(), w.colourSelector(1)->currentIndex(),
            w.colourSelector(2)->currentIndex(), w.colourSelector(3)->currentIndex()};
}

// The marker's tip sits under column 8 Step + 3 of the strip.
int MarkerColumn(MainWindow& w) {
    // The scan runs along row 1 of the band; -1 means no silver pixel was found.
    for (int x = 0; x < kMarkerBandWidth; ++x) {
        if (w.markerBand().pixel(x, 1) == kMarkerSilver) return x;
    }
    return -1;
}

// The press at (83, 329) lies inside Cell (10, 20). It sets the selectors to that Cell's Palette
// indices and its Step 6, which puts the marker at 8 × 6 + 3 = 51.
TEST(Pick, AMiddlePressSetsTheSelectorsAndTheStepAndLaterStrokesUseThem) {
    InFreshFolder folder;
    StartedWindow s;
    MainWindow& w = *s.window;
    const Cell red{6, C(4), C(12), C(14), C(15)};
    w.state().picture.at(10, 20) = red;
    w.state().picture.at(11, 20) = Cell{30, 0x123456, C(2), C(2), C(2)};  // A: not a Palette colour
    const Picture before = w.state().picture;
    w.toolSelector()->setCurrentIndex(kDarken);

    MiddleClick(w, {8 * 10 + 3, 16 * 20 + 9});
    EXPECT_EQ(Items(w), (std::array<int, 4>{4, 12, 14, 15}));
    EXPECT_EQ(w.state().selectedStep, 6);
    EXPECT_EQ(MarkerColumn(w), 8 * 6 + 3);
    const test::BuiltTiles expected = test::TilesOf(ReadRamp({4, 12, 14, 15}));
    EXPECT_EQ(w.state().stepStrip, expected.strip);
    EXPECT_EQ(w.state().tileTable.ramp, expected.table.ramp);
    EXPECT_EQ(w.toolSelector()->currentIndex(), kDarken);
    EXPECT_EQ(w.state().picture, before);  // nothing drawn, no undo step
    EXPECT_EQ(w.state().history.undoCount(), 0u);

    // Cell (11, 20) has Step 30, which gives selectedStep 11. Its A is not a Palette colour, so
    // selector A keeps the 4 from the previous pick.
    MiddleClick(w, {8 * 11, 16 * 20});
    EXPECT_EQ(Items(w), (std::array<int, 4>{4, 2, 2, 2}));
    EXPECT_EQ(w.state().selectedStep, 11);

    // A later stroke stores the picked Ramp.
    Send(w, QEvent::MouseButtonPress, {8 * 40, 16 * 40}, Qt::RightButton, Qt::RightButton);
    Send(w, QEvent::MouseButtonRelease, {8 * 40, 16 * 40}, Qt::RightButton, Qt::NoButton);
    const Cell& stored = w.state().picture.at(40, 40);
    EXPECT_EQ(stored.step, 1);
    EXPECT_EQ((std::array<std::int32_t, 4>{stored.colourA, stored.colourB, stored.colourC,
                                           stored.colourD}),
              (std::array<std::int32_t, 4>{C(4), C(2), C(2), C(2)}));
}

// Only the Cell under the press, (1, 1), is picked; the release over (2, 1) with Step 9 takes
// nothing. A middle click during a left stroke is ignored, and that stroke still ends as one undo
// step.
TEST(Pick, OnlyThePressPicksAndNotDuringAStroke) {
    InFreshFolder folder;
    StartedWindow s;
    MainWindow& w = *s.window;
    w.state().picture.at(1, 1) = Cell{5, C(1), C(1), C(1), C(1)};
    w.state().picture.at(2, 1) = Cell{9, C(2), C(2), C(2), C(2)};
    // A middle drag from (1, 1) over (2, 1): only the press picks.
    Send(w, QEvent::MouseButtonPress, {8, 16}, Qt::MiddleButton, Qt::MiddleButton);
    Send(w, QEvent::MouseMove, {8 * 2, 16}, Qt::NoButton, Qt::MiddleButton);
    Send(w, QEvent::MouseButtonRelease, {8 * 2, 16}, Qt::MiddleButton, Qt::NoButton);
    EXPECT_EQ(Items(w), (std::array<int, 4>{1, 1, 1, 1}));
    EXPECT_EQ(w.state().selectedStep, 5);

    // During a left stroke a middle press does nothing.
    Send(w, QEvent::MouseButtonPress, {8 * 30, 16 * 30}, Qt::LeftButton, Qt::LeftButton);
    MiddleClick(w, {8 * 2, 16}, Qt::LeftButton);
    EXPECT_EQ(Items(w), (std::array<int, 4>{1, 1, 1, 1}));
    EXPECT_EQ(w.state().selectedStep, 5);
    Send(w, QEvent::MouseButtonRelease, {8 * 30, 16 * 30}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(w.state().history.undoCount(), 1u);
}

TEST(Pick, OnAnotherTabTheFirstPageIsSetAndTheArrowStaysHidden) {
    // The test runs only in the wide layout. Picking while the panel shows page 2 still sets the
    // selectors and the Ramp, and the marker band stays hidden.
    if (test::TestLayout() != Layout::Wide) GTEST_SKIP() << "the side panel is the wide layout's";
    InFreshFolder folder;
    StartedWindow s;
    MainWindow& w = *s.window;
    w.state().picture.at(3, 3) = Cell{8, C(5), C(6), C(7), C(8)};
    w.sidePanel()->setCurrentIndex(2);
    MiddleClick(w, {8 * 3, 16 * 3});
    EXPECT_EQ(Items(w), (std::array<int, 4>{5, 6, 7, 8}));
    EXPECT_EQ(w.state().selectedStep, 8);
    EXPECT_FALSE(w.markerBandView()->isVisible());
    EXPECT_EQ(w.state().ramp, ReadRamp({5, 6, 7, 8}));
}

}  // namespace
}  // namespace karvo
