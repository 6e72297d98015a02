// The Canvas tools in the real window: select, the block keys and the clipboard, the floating
// block, the swept brush, the fill and the gradient.
#include "app/canvas_tools.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <limits>

#include "app/ids.h"
#include "app_test_support.h"
#include "engine/blocks.h"
#include "engine/render.h"
#include "files/ansi_export.h"
#include "files/cell_clipboard.h"
#include "files/picture_file.h"
#include "files/png_export.h"
#include "files/project_file.h"
#include "model/palette.h"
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
        const CellPos at{from.x + (to.x - from.x) * i / steps,
                         from.y + (to.y - from.y) * i / steps};
        Mouse(w, QEvent::MouseMove, at, Qt::NoButton, button, modifiers);
    }
    Mouse(w, QEvent::MouseButtonRelease, to, button, Qt::NoButton, modifiers);
}

// The pointer over a Cell with no button held, as a paste reads it.
void Hover(MainWindow& w, CellPos cell) {
    Mouse(w, QEvent::MouseMove, cell, Qt::NoButton, {});
}

void K(MainWindow& w, const QKeySequence& keys) {
    Key(w, w.canvas(), keys);
}

// A picture with a different Cell at every place of a 4 x 3 block at (10, 20), the first and
// the last with the lowest and the highest Step a project may hold.
Picture Patterned() {
    Picture p;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            p.at(10 + x, 20 + y) = Cell{x + 4 * y, 1 + x, 2, 3 + y, 0xFFFFFF};
        }
    }
    p.at(10, 20).step = -1;
    p.at(13, 22).step = 15;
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
    ASSERT_EQ(w.toolSelector()->currentIndex(), ToolIndex("select"));
    struct Case {
        CellPos from, to;
        int left, top, right, bottom;
    };
    const Case cases[] = {
        {{3, 4}, {3, 4}, 3, 4, 3, 4},         {{3, 4}, {7, 9}, 3, 4, 7, 9},
        {{7, 9}, {3, 4}, 3, 4, 7, 9},         {{7, 4}, {3, 9}, 3, 4, 7, 9},
        {{3, 9}, {7, 4}, 3, 4, 7, 9},         {{0, 0}, {79, 40}, 0, 0, 79, 40},
        {{79, 30}, {78, 31}, 78, 30, 79, 31},
    };
    for (const Case& c : cases) {
        K(w, QKeySequence(Qt::Key_Escape));
        Drag(w, c.from, c.to);
        K(w, QKeySequence(Qt::CTRL | Qt::Key_C));
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_TRUE(data && data->hasFormat(kCellsMimeType)) << c.from.x << "," << c.from.y;
        const QByteArray bytes = data->data(kCellsMimeType);
        const ClipboardBlock block = DecodeCellClipboard(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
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

TEST(Blocks, EscapeAndUndoDropAFloatingBlock) {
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
}

// The autosave, "save" and the exports write the picture as it would be with a floating
// block laid, and leave the window as it was: in the middle of a drag the block goes on
// following the pointer, and Escape still drops it. The end lays it into the file.
TEST(Blocks, SavesWriteAFloatingBlockAsLaidAndLeaveItFloating) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    Load(w, Patterned());
    // Patterned with its block moved to topLeft, as laying it there gives.
    const auto movedTo = [](CellPos topLeft) {
        Picture moved = Patterned();
        for (int y = 20; y <= 22; ++y) {
            for (int x = 10; x <= 13; ++x) moved.at(x, y) = Cell{};
        }
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x) {
                moved.at(topLeft.x + x, topLeft.y + y) = Patterned().at(10 + x, 20 + y);
            }
        }
        return moved;
    };
    const auto holds = [](const char* name, const Picture& picture) {
        return test::ReadBytes(name) == EncodeProject(picture);
    };
    K(w, QKeySequence(Qt::Key_S));
    Drag(w, {10, 20}, {13, 22});
    // A slow drag of the selection, its button held through the tick.
    Mouse(w, QEvent::MouseButtonPress, {11, 21}, Qt::LeftButton, Qt::LeftButton);
    Mouse(w, QEvent::MouseMove, {12, 21}, Qt::NoButton, Qt::LeftButton);
    Mouse(w, QEvent::MouseMove, {13, 22}, Qt::NoButton, Qt::LeftButton);
    test::Tick(w);
    EXPECT_TRUE(holds("autosave.ast", movedTo({12, 21})));
    EXPECT_EQ(w.state().picture, Patterned());
    Mouse(w, QEvent::MouseMove, {15, 23}, Qt::NoButton, Qt::LeftButton);
    test::Tick(w);
    EXPECT_TRUE(holds("autosave.ast", movedTo({14, 22})));

    // "save" and the exports, while the block floats there.
    Mouse(w, QEvent::MouseButtonRelease, {15, 23}, Qt::LeftButton, Qt::NoButton);
    const Picture laid = movedTo({14, 22});
    s.choose(kMenuSave, "saved");
    EXPECT_TRUE(holds("saved.ast", laid));
    s.choose(kMenuExportAnsi, "out");
    EXPECT_EQ(test::ReadBytes("out.ans"), EncodeAnsi(laid, kPalette));
    s.choose(kMenuExportPng, "out");
    const PngPixels pixels = kLayoutPixels[static_cast<std::size_t>(w.layout())].pixels;
    ASSERT_TRUE(ExportPng("expected.png", *test::CanvasOf(laid), pixels));
    EXPECT_EQ(test::ReadBytes("out.png"), test::ReadBytes("expected.png"));
    EXPECT_TRUE(s.log->messages.isEmpty()) << s.log->messages.join("\n").toStdString();

    // Still floating: Escape drops it, and the picture is as before the lift.
    EXPECT_EQ(w.state().picture, Patterned());
    K(w, QKeySequence(Qt::Key_Escape));
    K(w, QKeySequence(Qt::Key_Return));
    EXPECT_EQ(w.state().picture, Patterned());
    test::Tick(w);
    EXPECT_TRUE(holds("autosave.ast", Patterned()));

    // The end lays a block that floats into the file.
    K(w, QKeySequence(Qt::Key_S));
    Drag(w, {10, 20}, {13, 22});
    Drag(w, {10, 20}, {12, 24});
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(holds("autosave.ast", movedTo({12, 24})));
}

// Cells from another program that no project could start with come in as the nearest that
// one could, counted in one message, so that the picture saved with them reads back as a
// project; Cells the window itself holds paste back as they were.
TEST(Blocks, ForeignCellsPasteAsTheNearestAndThePictureStaysAProject) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    Block foreign(10, 10);
    for (Cell& cell : foreign.cells) cell = Cell{99999, -1, 0x12345678, kMin, kMax};
    foreign.at(9, 9) = Cell{3, 0xAA, 0, 0, 0};  // one that a project may hold
    const std::vector<std::uint8_t> bytes = EncodeCellClipboard(foreign);
    auto* data = new QMimeData;
    data->setData(kCellsMimeType, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<qsizetype>(bytes.size())));
    QGuiApplication::clipboard()->setMimeData(data);
    Hover(w, {0, 0});
    K(w, QKeySequence(Qt::CTRL | Qt::Key_V));
    ASSERT_EQ(s.log->messages.size(), 1);
    EXPECT_TRUE(s.log->messages[0].startsWith("99 ")) << s.log->messages[0].toStdString();
    K(w, QKeySequence(Qt::Key_Return));
    EXPECT_EQ(w.state().picture.at(0, 0), (Cell{15, 0xFFFFFF, 0x345678, 0, 0xFFFFFF}));
    EXPECT_EQ(w.state().picture.at(9, 9), foreign.at(9, 9));
    test::Tick(w);
    const OpenedPicture opened = OpenPicture("autosave.ast", w.state().tileTable.ramp);
    ASSERT_TRUE(opened.outcome) << opened.outcome.reason;
    EXPECT_EQ(opened.content, FileContent::Project);
    ASSERT_TRUE(opened.picture);
    EXPECT_EQ(*opened.picture, w.state().picture);

    // The whole picture copied and pasted back over itself changes nothing and says nothing.
    Load(w, Patterned());
    s.log->messages.clear();
    K(w, QKeySequence(Qt::Key_S));
    K(w, QKeySequence(Qt::CTRL | Qt::Key_A));
    K(w, QKeySequence(Qt::CTRL | Qt::Key_C));
    Hover(w, {0, 0});
    K(w, QKeySequence(Qt::CTRL | Qt::Key_V));
    K(w, QKeySequence(Qt::Key_Return));
    EXPECT_EQ(w.state().picture, Patterned());
    EXPECT_TRUE(s.log->messages.isEmpty());
}

// Text on the clipboard is read as its bytes, as "open" reads the same bytes from a file:
// CP437 art that is not UTF-8 as well as UTF-8 text.
TEST(Blocks, PastedTextGivesWhatOpenGivesOfTheSameBytes) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    const std::string texts[] = {
        "\x1b[1;34m\xdb\xdb\xb0\xb1\xb2\xdb\r\n\xb2\xb1\xb0 \xdb\xdb\x1b[0m\r\n",
        "\x1b[31m\u2591\u2592\n\u2593\u2588\x1b[0m",
    };
    for (const std::string& text : texts) {
        test::WriteBytes("art.ans", std::vector<std::uint8_t>(text.begin(), text.end()));
        const OpenedPicture opened = OpenPicture("art.ans", w.state().tileTable.ramp);
        ASSERT_TRUE(opened.picture) << opened.outcome.reason;
        auto* data = new QMimeData;
        data->setData("text/plain", QByteArray::fromStdString(text));
        QGuiApplication::clipboard()->setMimeData(data);
        K(w, QKeySequence(Qt::CTRL | Qt::Key_N));
        Hover(w, {0, 0});
        K(w, QKeySequence(Qt::CTRL | Qt::Key_V));
        K(w, QKeySequence(Qt::Key_Return));
        EXPECT_EQ(w.state().picture, *opened.picture) << text;
        EXPECT_NE(w.state().picture, Picture()) << text;
    }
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
    // A Step key keeps the tool.
    EXPECT_EQ(w.toolSelector()->currentIndex(), ToolIndex("gradient"));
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
