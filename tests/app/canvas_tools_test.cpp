// The Canvas tools in the real window: select, the block keys and the clipboard, the floating
// block, the swept brush, the fill and the gradient.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>

#include "app/canvas_tools.h"
#include "app/ids.h"
#include "app_test_support.h"
#include "engine/blocks.h"
#include "files/cell_clipboard.h"
#include "files/project_file.h"
#include "test_support.h"

namespace karvo {
namespace {

using test::Activated;
using test::InFreshFolder;
using test::Key;

void Mouse(MainWindow& w, QEvent::Type type, CellPos cell, Qt::MouseButton button,
           Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF at(8 * cell.x + 3, 16 * cell.y + 5);
    QMouseEvent event(type, at, w.canvas()->mapToGlobal(at), button, held, modifiers);
    QApplication::sendEvent(w.canvas(), &event);
}

// A press at from, moves through every Cell on the way to to, and the release there.
void Drag(MainWindow& w, CellPos from, CellPos to, Qt::MouseButton button = Qt::LeftButton,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Mouse(w, QEvent::MouseButtonPress, from, button, button, modifiers);
    const int steps = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
    for (int i = 1; i <= steps; ++i) {
        const CellPos at{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
        Mouse(w, QEvent::MouseMove, at, Qt::NoButton, button, modifiers);
    }
    Mouse(w, QEvent::MouseButtonRelease, to, button, Qt::NoButton, modifiers);
}

// The pointer over a Cell with no button held, as a paste reads it.
void Hover(MainWindow& w, CellPos cell) { Mouse(w, QEvent::MouseMove, cell, Qt::NoButton, {}); }

void K(MainWindow& w, const QKeySequence& keys) { Key(w, w.canvas(), keys); }

// A picture with a different Cell at every place of a 4 x 3 block at (10, 20).
Picture Patterned() {
    Picture p;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) p.at(10 + x, 20 + y) = Cell{x + 4 * y, 1 + x, 2, 3 + y, -7};
    }
    return p;
}

void Load(MainWindow& w, const Picture& p) {
    w.state().picture = p;
    w.state().canvas.redrawLater(w.state().picture);
}

TEST(Select, DragsInEveryDirectionHoldBothCorners) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    K(w, QKeySequence(Qt::Key_S));
    ASSERT_EQ(w.toolSelector()->currentIndex(), kSelect);
    struct Case {
        CellPos from, to;
        int left, top, right, bottom;
    };
    const Case cases[] = {
        {{3, 4}, {3, 4}, 3, 4, 3, 4},       {{3, 4}, {7, 9}, 3, 4, 7, 9},
        {{7, 9}, {3, 4}, 3, 4, 7, 9},       {{7, 4}, {3, 9}, 3, 4, 7, 9},
        {{3, 9}, {7, 4}, 3, 4, 7, 9},       {{0, 0}, {79, 40}, 0, 0, 79, 40},
        {{79, 30}, {78, 31}, 78, 30, 79, 31},
    };
    for (const Case& c : cases) {
        K(w, QKeySequence(Qt::Key_Escape));
        Drag(w, c.from, c.to);
        K(w, QKeySequence(Qt::CTRL | Qt::Key_C));
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_TRUE(data && data->hasFormat(kCellsMimeType)) << c.from.x << "," << c.from.y;
        const QByteArray bytes = data->data(kCellsMimeType);
        const ClipboardBlock block = DecodeCellClipboard(std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())));
        ASSERT_TRUE(block);
        EXPECT_EQ(block.width, c.right - c.left + 1) << c.from.x << "," << c.from.y;
        EXPECT_EQ(block.height, c.bottom - c.top + 1) << c.from.x << "," << c.from.y;
        // The label shows the size, width over height.
        EXPECT_EQ(w.coordinatesLabel()->coordinates(),
                  CoordinatesText(MouseButton::Left, {block.width, block.height}));
    }
    EXPECT_EQ(w.state().picture, Picture());  // selecting and copying change no Cell
}

TEST(Blocks, CopyPasteLaysTheCellsExactlyAndTheTextIsTheirGlyphs) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    Load(w, Patterned());
    K(w, QKeySequence(Qt::Key_S));
    Drag(w, {10, 20}, {13, 22});
    K(w, QKeySequence(Qt::CTRL | Qt::Key_C));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->text().toStdString(),
              BlockText(CopyBlock(Patterned(), CellSpan{10, 20, 13, 22})));
    // Pasted under the pointer; it floats until Enter, and the picture does not see it.
    Hover(w, {50, 40});
    K(w, QKeySequence(Qt::CTRL | Qt::Key_V));
    EXPECT_EQ(w.state().picture, Patterned());
    K(w, QKeySequence(Qt::Key_Return));
    Picture expected = Patterned();
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) expected.at(50 + x, 40 + y) = Patterned().at(10 + x, 20 + y);
    }
    EXPECT_EQ(w.state().picture, expected);
    // One undo step takes the paste back.
    K(w, QKeySequence::Undo);
    EXPECT_EQ(w.state().picture, Patterned());
}

TEST(Blocks, CutMoveAndFlipAreEachOneStepUndoneAndRedone) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    Load(w, Patterned());
    const Picture start = Patterned();
    K(w, QKeySequence(Qt::Key_S));
    Drag(w, {10, 20}, {13, 22});

    K(w, QKeySequence(Qt::Key_H));  // left to right: each Cell keeps its own values
    EXPECT_EQ(w.state().picture.at(10, 20), start.at(13, 20));
    EXPECT_EQ(w.state().picture.at(13, 22), start.at(10, 22));
    const Picture flipped = w.state().picture;
    K(w, QKeySequence::Undo);
    EXPECT_EQ(w.state().picture, start);
    K(w, QKeySequence(Qt::CTRL | Qt::Key_Y));
    EXPECT_EQ(w.state().picture, flipped);
    K(w, QKeySequence::Undo);

    // A drag inside the selection moves its Cells three columns on; the place left is erased.
    Drag(w, {11, 21}, {14, 21});
    K(w, QKeySequence(Qt::Key_Return));
    EXPECT_EQ(w.state().picture.at(13, 20), start.at(10, 20));
    EXPECT_EQ(w.state().picture.at(10, 20), Cell{});
    const Picture moved = w.state().picture;
    K(w, QKeySequence::Undo);
    EXPECT_EQ(w.state().picture, start);
    K(w, QKeySequence(Qt::CTRL | Qt::Key_Y));
    EXPECT_EQ(w.state().picture, moved);
    K(w, QKeySequence::Undo);

    // Ctrl+drag moves a copy and leaves the Cells.
    K(w, QKeySequence(Qt::Key_Escape));
    Drag(w, {10, 20}, {13, 22});
    Drag(w, {10, 20}, {10, 30}, Qt::LeftButton, Qt::ControlModifier);
    K(w, QKeySequence(Qt::Key_Return));
    EXPECT_EQ(w.state().picture.at(10, 20), start.at(10, 20));
    EXPECT_EQ(w.state().picture.at(13, 32), start.at(13, 22));

    // Cut: the Cells on the clipboard and erased, one step.
    K(w, QKeySequence(Qt::Key_Escape));
    const Picture beforeCut = w.state().picture;
    Drag(w, {10, 20}, {13, 22});
    K(w, QKeySequence(Qt::CTRL | Qt::Key_X));
    for (int x = 10; x <= 13; ++x) EXPECT_EQ(w.state().picture.at(x, 21), Cell{});
    K(w, QKeySequence::Undo);
    EXPECT_EQ(w.state().picture, beforeCut);
    K(w, QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(w.state().picture.at(12, 22), Cell{});
}

TEST(Blocks, AFloatingBlockIsLaidByTheAutosaveAndDroppedByEscapeOrUndo) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    Load(w, Patterned());
    K(w, QKeySequence(Qt::Key_S));
    Drag(w, {10, 20}, {13, 22});
    K(w, QKeySequence(Qt::CTRL | Qt::Key_C));
    Hover(w, {0, 0});
    // Escape drops the floating block, then a second one the selection.
    K(w, QKeySequence(Qt::CTRL | Qt::Key_V));
    K(w, QKeySequence(Qt::Key_Escape));
    K(w, QKeySequence(Qt::Key_Return));
    EXPECT_EQ(w.state().picture, Patterned());
    // Ctrl+Z while it floats drops it and undoes nothing else.
    K(w, QKeySequence(Qt::CTRL | Qt::Key_V));
    K(w, QKeySequence::Undo);
    K(w, QKeySequence(Qt::Key_Return));
    EXPECT_EQ(w.state().picture, Patterned());
    // The tick lays it where it floats before it saves.
    K(w, QKeySequence(Qt::CTRL | Qt::Key_V));
    test::Tick(w);
    auto saved = std::make_unique<Picture>();
    ASSERT_TRUE(LoadProject("autosave.ast", *saved));
    EXPECT_EQ(saved->at(0, 0), Patterned().at(10, 20));
    EXPECT_EQ(saved->at(3, 2), Patterned().at(13, 22));
}

TEST(Blocks, TextFromATerminalPastesAsCellsAndBadClipboardsPasteNothing) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    Hover(w, {5, 6});
    // Two rows of shades in red on black: the block is the box of what the text writes.
    QGuiApplication::clipboard()->setText(QString::fromUtf8("\x1b[31m░▒\n▓█\x1b[0m"));
    K(w, QKeySequence(Qt::CTRL | Qt::Key_V));
    K(w, QKeySequence(Qt::Key_Return));
    const Picture& p = w.state().picture;
    EXPECT_NE(p.at(5, 6), Cell{});
    EXPECT_NE(p.at(6, 7), Cell{});
    EXPECT_EQ(p.at(7, 6), Cell{});
    EXPECT_EQ(p.at(5, 8), Cell{});
    const Picture pasted = p;

    auto paste = [&](QMimeData* data) {
        QGuiApplication::clipboard()->setMimeData(data);
        s.log->messages.clear();
        K(w, QKeySequence(Qt::CTRL | Qt::Key_V));
        K(w, QKeySequence(Qt::Key_Return));
        EXPECT_EQ(w.state().picture, pasted);
    };
    auto* broken = new QMimeData;
    broken->setData(kCellsMimeType, QByteArray("\x02\x00\x00\x00\x02\x00\x00\x00\x01", 9));
    paste(broken);
    EXPECT_EQ(s.log->messages.size(), 1);
    auto* image = new QMimeData;
    image->setData("image/png", QByteArray("\x89PNG", 4));
    paste(image);
    EXPECT_EQ(s.log->messages.size(), 1);
    QGuiApplication::clipboard()->clear();
    paste(new QMimeData);
    EXPECT_TRUE(s.log->messages.isEmpty());  // an empty clipboard says nothing
}

TEST(Shading, ABigBrushRaisesAStrokeOnceAndFillAndGradientAreOneStepEach) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    K(w, QKeySequence(Qt::Key_BracketRight));
    K(w, QKeySequence(Qt::Key_BracketRight));  // 5 x 5
    // A slow stroke: one event per Cell and back again.
    Drag(w, {10, 10}, {30, 10});
    for (int x = 8; x <= 32; ++x) EXPECT_EQ(w.state().picture.at(x, 10).step, 1) << x;

    // The fill raises the region under the press one Step: here all but the stroke.
    K(w, QKeySequence(Qt::Key_F));
    Mouse(w, QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton, Qt::LeftButton);
    Mouse(w, QEvent::MouseMove, {51, 50}, Qt::NoButton, Qt::LeftButton);
    Mouse(w, QEvent::MouseButtonRelease, {51, 50}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(w.state().picture.at(50, 50).step, 1);
    EXPECT_EQ(w.state().picture.at(0, 999).step, 1);
    EXPECT_EQ(w.state().picture.at(20, 10).step, 1);  // the stroke's Cells are another region
    K(w, QKeySequence::Undo);
    EXPECT_EQ(w.state().picture.at(50, 50).step, 0);
    K(w, QKeySequence(Qt::Key_F));  // back to the square

    // The gradient over a selection, from the strip's Step 0 to 11; Escape drops a drag.
    K(w, QKeySequence(Qt::Key_S));
    Drag(w, {0, 100}, {79, 101});
    K(w, QKeySequence(Qt::Key_G));
    K(w, QKeySequence(Qt::Key_1));
    EXPECT_EQ(w.toolSelector()->currentIndex(), kGradient);  // a Step key keeps the tool
    Mouse(w, QEvent::MouseButtonPress, {0, 100}, Qt::LeftButton, Qt::LeftButton);
    Mouse(w, QEvent::MouseMove, {79, 100}, Qt::NoButton, Qt::LeftButton);
    K(w, QKeySequence(Qt::Key_Escape));
    Mouse(w, QEvent::MouseButtonRelease, {79, 100}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(w.state().picture.at(79, 100).step, 0);
    Drag(w, {0, 100}, {79, 100});
    EXPECT_EQ(w.state().picture.at(0, 100).step, 0);
    EXPECT_EQ(w.state().picture.at(79, 101).step, 11);
    K(w, QKeySequence::Undo);
    EXPECT_EQ(w.state().picture.at(79, 101).step, 0);
}

}  // namespace
}  // namespace karvo
