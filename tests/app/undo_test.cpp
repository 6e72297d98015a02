// Undo and redo in the window: the keys wherever the focus is, strokes from press to the last
// release (or to a dialog or a missed release that cuts one off), keys pressed during a stroke,
// an "open" taken back, and what the next autosave writes.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <filesystem>
#include <functional>

#include "app/ids.h"
#include "app_test_support.h"
#include "engine/tools.h"
#include "files/project_file.h"
#include "test_support.h"

namespace karvo {
namespace {

using test::Activated;
using test::InFreshFolder;
using test::Key;
using test::StartedWindow;

void Undo(MainWindow& w, QWidget* focus) {
    Key(w, focus, QKeySequence(Qt::CTRL | Qt::Key_Z));
}

// A mouse event on the Canvas over Cell (x, y), with the buttons held after it.
void Send(MainWindow& w, QEvent::Type type, QPoint cell, Qt::MouseButton button,
          Qt::MouseButtons held) {
    const QPointF at(8 * cell.x(), 16 * cell.y());
    QMouseEvent event(type, at, w.canvas()->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(w.canvas(), &event);
}

// The left button pressed on the first Cell, moved over the others, let go.
void Stroke(MainWindow& w, std::initializer_list<QPoint> cells) {
    Send(w, QEvent::MouseButtonPress, *cells.begin(), Qt::LeftButton, Qt::LeftButton);
    for (auto c = cells.begin() + 1; c != cells.end(); ++c)
        Send(w, QEvent::MouseMove, *c, Qt::NoButton, Qt::LeftButton);
    Send(w, QEvent::MouseButtonRelease, *(cells.end() - 1), Qt::LeftButton, Qt::NoButton);
}

TEST(Undo, TheThreeKeySequencesWhereverTheFocusIs) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    const Picture blank = w.state().picture;
    Stroke(w, {{1, 1}, {2, 1}});
    const Picture stroked = w.state().picture;
    ASSERT_NE(stroked, blank);
    QWidget* focuses[] = {w.canvas(), w.toolSelector(), w.colourSelector(2), w.scrollArea()};
    for (QWidget* focus : focuses) {
        Undo(w, focus);
        EXPECT_EQ(w.state().picture, blank) << focus->metaObject()->className();
        Key(w, focus, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
        EXPECT_EQ(w.state().picture, stroked);
        Undo(w, focus);
        Key(w, focus, QKeySequence(Qt::CTRL | Qt::Key_Y));
        EXPECT_EQ(w.state().picture, stroked);
    }
    // The view shows the Cells as the Picture has them again.
    Undo(w, w.canvas());
    const QImage shown = w.canvas()->grab(QRect(8, 16, 16, 16)).toImage();
    for (int x = 0; x < 16; ++x) EXPECT_EQ(shown.pixel(x, 2) & 0xFFFFFF, 0u) << x;
    EXPECT_EQ(w.state().previewPane.pixel(1, 2), kBlack);
    EXPECT_TRUE(s.log->messages.isEmpty());
}

TEST(Undo, TouchesNeitherTheControlsNorTheScroll) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    Stroke(w, {{3, 3}});
    w.colourSelector(1)->setCurrentIndex(4);
    w.toolSelector()->setCurrentIndex(kDarken);
    w.state().selectedStep = 6;
    w.scrollArea()->verticalScrollBar()->setValue(400);
    Undo(w, w.canvas());
    EXPECT_EQ(w.state().picture.at(3, 3), Cell{});
    EXPECT_EQ(w.colourSelector(1)->currentIndex(), 4);
    EXPECT_EQ(w.toolSelector()->currentIndex(), kDarken);
    EXPECT_EQ(w.state().selectedStep, 6);
    EXPECT_EQ(w.scrollArea()->verticalScrollBar()->value(), 400);
}

TEST(Undo, KeysDuringAStrokeWaitForTheLastReleaseAndNothingWhileAListIsOpen) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    Stroke(w, {{1, 1}});
    Stroke(w, {{2, 2}});
    // A third stroke with both buttons: letting one go does not end it.
    Send(w, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    Undo(w, w.canvas());
    Undo(w, w.canvas());
    Send(w, QEvent::MouseButtonPress, {6, 5}, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    Send(w, QEvent::MouseButtonRelease, {6, 5}, Qt::LeftButton, Qt::RightButton);
    Key(w, w.canvas(), QKeySequence(Qt::CTRL | Qt::Key_Y));
    Send(w, QEvent::MouseMove, {7, 5}, Qt::NoButton, Qt::RightButton);
    const Picture held = w.state().picture;
    EXPECT_EQ(held.at(5, 5).step, 1);  // nothing taken back while a button is held
    EXPECT_EQ(held.at(2, 2).step, 1);
    Send(w, QEvent::MouseButtonRelease, {7, 5}, Qt::RightButton, Qt::NoButton);
    // Then in order: the third stroke undone, the second undone, the second redone.
    EXPECT_EQ(w.state().picture.at(5, 5), Cell{});
    EXPECT_EQ(w.state().picture.at(2, 2).step, 1);
    EXPECT_EQ(w.state().picture.at(1, 1).step, 1);
    Undo(w, w.canvas());
    EXPECT_EQ(w.state().picture.at(2, 2), Cell{});
    EXPECT_EQ(w.state().picture.at(1, 1).step, 1);
    Key(w, w.canvas(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    Key(w, w.canvas(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));  // the third again
    EXPECT_EQ(w.state().picture, held);

    QComboBox* selector = w.colourSelector(0);
    selector->showPopup();
    QTest::keySequence(selector->view(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(w.state().picture.at(5, 5).step, 1);
    selector->hidePopup();
    Stroke(w, {{9, 9}});  // nor afterwards
    EXPECT_EQ(w.state().picture.at(5, 5).step, 1);
    Undo(w, w.canvas());
    EXPECT_EQ(w.state().picture.at(9, 9), Cell{});
    EXPECT_EQ(w.state().picture.at(5, 5).step, 1);
}

// A stroke whose release never reaches the Canvas: a dialog took the mouse (a requester
// opened by its key, the box of a failed autosave), or the release was simply missed. The
// stroke ends there, as its own undo step; the next stroke is another.
TEST(Undo, AStrokeWithoutItsReleaseEndsWhereItWasCutOff) {
    struct Cut {
        const char* what;
        bool dialog;  // a dialog ends it at once; a missed release, the next press
        std::function<void(Activated&)> cut;
    };
    const Cut cuts[] = {
        {"the requester of open", true,
         [](Activated& s) {
             Key(*s.window, s.window->canvas(), QKeySequence(Qt::CTRL | Qt::Key_O));
         }},
        {"the box of a failed autosave", true,
         [](Activated& s) {
             std::filesystem::create_directory("autosave.ast");
             test::Tick(*s.window);
             ASSERT_EQ(s.log->messages.size(), 1);
             std::filesystem::remove("autosave.ast");
         }},
        {"a missed release", false, [](Activated&) {}},
    };
    for (const Cut& c : cuts) {
        InFreshFolder folder;
        Activated s;
        MainWindow& w = *s.window;
        Send(w, QEvent::MouseButtonPress, {1, 1}, Qt::LeftButton, Qt::LeftButton);
        Send(w, QEvent::MouseMove, {2, 1}, Qt::NoButton, Qt::LeftButton);
        c.cut(s);
        const Picture cutOff = w.state().picture;
        ASSERT_EQ(cutOff.at(2, 1).step, 1) << c.what;
        if (c.dialog) {
            Undo(w, w.canvas());
            EXPECT_EQ(w.state().picture, Picture()) << c.what;
            Key(w, w.canvas(), QKeySequence(Qt::CTRL | Qt::Key_Y));
            EXPECT_EQ(w.state().picture, cutOff) << c.what;
        }
        Stroke(w, {{5, 5}});  // its press comes with no button held before it
        EXPECT_EQ(w.state().picture.at(5, 5).step, 1) << c.what;
        Undo(w, w.canvas());
        EXPECT_EQ(w.state().picture, cutOff) << c.what;
        Undo(w, w.canvas());
        EXPECT_EQ(w.state().picture, Picture()) << c.what;
    }
}

TEST(Undo, AnOpenTakenBackAndTheAutosaveThatFollows) {
    InFreshFolder folder;
    const auto opened = test::FixedPicture();
    ASSERT_TRUE(SaveProject("other.ast", *opened));
    auto start = std::make_unique<Picture>();
    start->at(80, 1000) = Cell{1, 2, 3, 4, 5};
    start->at(10, 10) = Cell{5, 6, 7, 8, 9};
    ASSERT_TRUE(SaveProject("autosave.ast", *start));
    Activated s;
    MainWindow& w = *s.window;
    Undo(w, w.canvas());  // the picture loaded at start-up is where the history begins
    EXPECT_EQ(w.state().picture, *start);
    s.choose(kMenuOpen, "other.ast");
    EXPECT_EQ(w.state().picture, *opened);
    Undo(w, w.canvas());
    EXPECT_EQ(w.state().picture, *start);
    EXPECT_TRUE(test::SameImage(w.state().canvas.image(), *test::CanvasOf(*start)));
    test::Tick(w);
    EXPECT_EQ(test::ReadBytes("autosave.ast"), EncodeProject(*start));
    Key(w, w.canvas(), QKeySequence(Qt::CTRL | Qt::Key_Y));
    EXPECT_TRUE(w.close());
    EXPECT_EQ(test::ReadBytes("autosave.ast"), EncodeProject(*opened));
}

}  // namespace
}  // namespace karvo
