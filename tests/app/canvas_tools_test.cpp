// The Canvas tools in the real window: select, the block keys and the clipboard, the floating
// block, the swept brush, the fill and the gradient.
#include "app/canvas_tools.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>
#include <limits>
#include <set>

#include "app/canvas_view.h"
#include "app/ids.h"
#include "app_test_support.h"
#include "engine/blocks.h"
#include "engine/render.h"
#include "engine/stroke.h"
#include "engine/symmetry.h"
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

// What the readout says of the block: "selection 4 x 3", "floating 4 x 3" or "".
std::string BlockInReadout(MainWindow& w) {
    const auto* label = qobject_cast<QLabel*>(w.menuBar()->cornerWidget(Qt::TopRightCorner));
    const std::string text = label ? label->text().toStdString() : "";
    for (const char* word : {"selection ", "floating "}) {
        const std::size_t at = text.find(word);
        if (at == std::string::npos) continue;
        const std::size_t end = text.find(" \u00B7", at);
        return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }
    return "";
}

// The block on the clipboard as Cells, or an empty one.
Block ClipboardCells() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(kCellsMimeType)) return {};
    const QByteArray bytes = data->data(kCellsMimeType);
    const ClipboardBlock read = DecodeCellClipboard(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                      static_cast<std::size_t>(bytes.size())));
    return read ? read.block : Block{};
}

// Each block key on a selection of Patterned's block, and on that block floating ten rows
// lower (lifted from its place): the picture after the key, what the readout says of the
// block, what the clipboard holds, and that one undo takes back whatever the key wrote.
TEST(Blocks, EachBlockKeyOnASelectionAndOnAFloatingBlock) {
    const Block block = CopyBlock(Patterned(), CellSpan{10, 20, 13, 22});
    const auto with = [](Picture p, const Block& b, CellPos at) {
        for (int y = 0; y < b.height; ++y) {
            for (int x = 0; x < b.width; ++x) p.at(at.x + x, at.y + y) = b.at(x, y);
        }
        return p;
    };
    const Picture start = Patterned();
    const Picture holed = with(start, Block(4, 3), {10, 20});
    const Picture moved = with(holed, block, {10, 30});
    const Block flipped = Flipped(block, FlipAxis::LeftRight);
    enum Action { Press, CtrlDrag };
    struct Case {
        const char* name;
        bool floating;
        QKeySequence key;
        Action action;
        Picture picture;      // after the key
        std::string readout;  // of the block, after the key
        Block clipboard;      // after the key, when it copies
        Picture afterEnter;   // after a further Enter (which lays what floats)
    };
    const QKeySequence none;
    const Case cases[] = {
        {"copy", false, QKeySequence(Qt::CTRL | Qt::Key_C), Press, start, "selection 4 x 3", block,
         start},
        {"cut", false, QKeySequence(Qt::CTRL | Qt::Key_X), Press, holed, "selection 4 x 3", block,
         holed},
        {"delete", false, QKeySequence(Qt::Key_Delete), Press, holed, "selection 4 x 3", {}, holed},
        {"escape", false, QKeySequence(Qt::Key_Escape), Press, start, "", {}, start},
        {"enter", false, QKeySequence(Qt::Key_Return), Press, start, "selection 4 x 3", {}, start},
        {"flip",
         false,
         QKeySequence(Qt::Key_H),
         Press,
         with(start, flipped, {10, 20}),
         "selection 4 x 3",
         {},
         with(start, flipped, {10, 20})},
        {"ctrl+drag",
         false,
         none,
         CtrlDrag,
         start,
         "floating 4 x 3",
         {},
         with(start, block, {10, 30})},
        {"copy", true, QKeySequence(Qt::CTRL | Qt::Key_C), Press, start, "floating 4 x 3", block,
         moved},
        {"cut", true, QKeySequence(Qt::CTRL | Qt::Key_X), Press, holed, "", block, holed},
        {"delete", true, QKeySequence(Qt::Key_Delete), Press, holed, "", {}, holed},
        {"escape", true, QKeySequence(Qt::Key_Escape), Press, start, "", {}, start},
        {"enter", true, QKeySequence(Qt::Key_Return), Press, moved, "", {}, moved},
        {"undo", true, QKeySequence::Undo, Press, start, "", {}, start},
        {"flip", true, QKeySequence(Qt::Key_H), Press, start, "floating 4 x 3", flipped,
         with(holed, flipped, {10, 30})},
        {"ctrl+drag",
         true,
         none,
         CtrlDrag,
         moved,
         "floating 4 x 3",
         {},
         with(moved, block, {10, 40})},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.name) + (c.floating ? " floating" : " selected");
        InFreshFolder folder;
        Activated s;
        MainWindow& w = *s.window;
        Load(w, start);
        QGuiApplication::clipboard()->clear();
        K(w, QKeySequence(Qt::Key_S));
        Drag(w, {10, 20}, {13, 22});
        if (c.floating) Drag(w, {11, 21}, {11, 31});
        if (c.action == CtrlDrag) {
            const CellPos from{11, c.floating ? 31 : 21};
            Drag(w, from, {from.x, from.y + 10}, Qt::LeftButton, Qt::ControlModifier);
        } else {
            K(w, c.key);
        }
        EXPECT_EQ(w.state().picture, c.picture) << name;
        EXPECT_EQ(BlockInReadout(w), c.readout) << name;
        // A flip of a floating block shows on the clipboard only when it is copied.
        if (c.floating && c.key == QKeySequence(Qt::Key_H))
            K(w, QKeySequence(Qt::CTRL | Qt::Key_C));
        EXPECT_EQ(ClipboardCells(), c.clipboard) << name;
        K(w, QKeySequence(Qt::Key_Return));
        EXPECT_EQ(w.state().picture, c.afterEnter) << name;
        // Laying ends the selection; Escape ends one that does not float.
        K(w, QKeySequence(Qt::Key_Escape));
        EXPECT_EQ(BlockInReadout(w), "") << name;
        // The key's writing, then the laying, each one undo step.
        K(w, QKeySequence::Undo);
        if (c.afterEnter != c.picture) K(w, QKeySequence::Undo);
        EXPECT_EQ(w.state().picture, start) << name;
    }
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

namespace karvo {
namespace {

// The README's recipes, key by key and press by press, from an empty picture.

void ChooseRamp(MainWindow& w, std::array<int, 4> items) {
    for (int i = 0; i < 4; ++i) w.colourSelector(i)->setCurrentIndex(items[i]);
}

// The night's ramp of the sky: black, blue, light blue, white.
constexpr std::array<int, 4> kNight = {0, 1, 9, 15};

TEST(Recipes, TheSky) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    // "select the rows down to the horizon (S and a drag), choose the night's ramp, then G, 1
    // and one drag from the top to the horizon"
    K(w, QKeySequence(Qt::Key_S));
    Drag(w, {0, 0}, {79, 20});
    ChooseRamp(w, kNight);
    K(w, QKeySequence(Qt::Key_G));
    K(w, QKeySequence(Qt::Key_1));
    Drag(w, {40, 0}, {40, 20});
    const Picture& p = w.state().picture;
    double previousMean = -1;
    for (int y = 0; y <= 20; ++y) {
        double mean = 0;
        for (int x = 0; x < kVisibleColumns; ++x) mean += p.at(x, y).step;
        mean /= kVisibleColumns;
        EXPECT_GE(mean, previousMean) << "row " << y;  // darkest at the top, down to the horizon
        previousMean = mean;
    }
    for (int x = 0; x < kVisibleColumns; ++x) {
        EXPECT_EQ(p.at(x, 0).step, 0) << x;
        EXPECT_EQ(p.at(x, 20).step, 11) << x;
        EXPECT_EQ(p.at(x, 20).colourD, kPalette[15]) << x;
    }
    const Picture sky = p;
    // "a fill of lighten below lifts the ground a step": L, F and a press below the horizon,
    // outside the selection, which it ends.
    K(w, QKeySequence(Qt::Key_L));
    K(w, QKeySequence(Qt::Key_F));
    Drag(w, {40, 30}, {40, 30});
    for (int y = 0; y < kVisibleRows; ++y) {
        for (int x = 0; x < kVisibleColumns; ++x) {
            ASSERT_EQ(p.at(x, y).step, y <= 20 ? sky.at(x, y).step : 1) << x << "," << y;
        }
    }
    EXPECT_FALSE(w.session().shownBlock().has_value());
    K(w, QKeySequence::Undo);
    EXPECT_EQ(p, sky);
}

TEST(Recipes, TheSphere) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    // "select a square, G, = (step 11), and a right-button drag with Shift from the middle to
    // the edge: beyond the edge every cell takes step 0." Cells are twice as high as wide.
    K(w, QKeySequence(Qt::Key_S));
    const CellSpan square{30, 10, 49, 19};
    Drag(w, {square.left, square.top}, {square.right, square.bottom});
    K(w, QKeySequence(Qt::Key_G));
    K(w, QKeySequence(Qt::Key_Equal));
    Drag(w, {40, 15}, {49, 15}, Qt::RightButton, Qt::ShiftModifier);
    const Picture& p = w.state().picture;
    EXPECT_EQ(p.at(40, 15).step, 11);
    for (const CellPos corner :
         {CellPos{30, 10}, CellPos{49, 10}, CellPos{30, 19}, CellPos{49, 19}}) {
        EXPECT_EQ(p.at(corner.x, corner.y).step, 0) << corner.x << "," << corner.y;
    }
    // Brightest in the middle, darker outwards along the middle row.
    for (int x = 41; x <= 49; ++x) EXPECT_LE(p.at(x, 15).step, p.at(x - 1, 15).step) << x;
    EXPECT_LT(p.at(48, 15).step, 11);
    for (int y = 0; y < kVisibleRows; ++y) {
        for (int x = 0; x < kVisibleColumns; ++x) {
            if (!Contains(square, {x, y})) {
                ASSERT_EQ(p.at(x, y), Cell{}) << x << "," << y;
            }
        }
    }
    // The square is round on screen: as many pixels wide as high.
    EXPECT_EQ(WidthOf(square) * kTileWidth, HeightOf(square) * kTileHeight);
}

TEST(Recipes, ABlockBetweenWindows) {
    // "S and a drag over it, Ctrl+C; in the other window, the pointer where it goes, Ctrl+V,
    // and Enter": the Cells come with all their colours.
    Block copied;
    {
        InFreshFolder folder;
        Activated s;
        MainWindow& w = *s.window;
        ChooseRamp(w, kNight);
        K(w, QKeySequence(Qt::Key_P));
        K(w, QKeySequence(Qt::Key_6));
        Drag(w, {2, 3}, {6, 3});
        K(w, QKeySequence(Qt::Key_S));
        Drag(w, {2, 3}, {6, 4});
        K(w, QKeySequence(Qt::CTRL | Qt::Key_C));
        copied = CopyBlock(w.state().picture, CellSpan{2, 3, 6, 4});
        ASSERT_NE(copied, Block(5, 2));
    }
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    Hover(w, {30, 40});
    K(w, QKeySequence(Qt::CTRL | Qt::Key_V));
    K(w, QKeySequence(Qt::Key_Return));
    EXPECT_EQ(CopyBlock(w.state().picture, CellSpan{30, 40, 34, 41}), copied);
    EXPECT_EQ(w.state().picture.at(5, 3), Cell{});
    EXPECT_TRUE(s.log->messages.isEmpty());
}

TEST(Recipes, OpeningArt) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    // A row of light blue on blue in the four shades, full block to light shade.
    const std::string art = "\x1b[1;34;44m\xdb\xb2\xb1\xb0\x1b[0m\r\n";
    test::WriteBytes("art.ans", std::vector<std::uint8_t>(art.begin(), art.end()));
    // "file" > "open" (Ctrl+O), its "ANSI file" or "all files" choice, and the file.
    s.log->answers.push_back("art.ans");
    K(w, QKeySequence(Qt::CTRL | Qt::Key_O));
    ASSERT_EQ(s.log->requests.size(), 1u);
    const QStringList filters = s.log->requests[0].pattern.split(";;");
    EXPECT_TRUE(filters.contains("ANSI file (*.ans *.ANS)")) << filters.join('|').toStdString();
    EXPECT_TRUE(filters.contains("all files (*)")) << filters.join('|').toStdString();
    const OpenedPicture opened = OpenPicture("art.ans", w.state().tileTable.ramp);
    ASSERT_TRUE(opened.picture);
    EXPECT_EQ(w.state().picture, *opened.picture);
    for (int x = 0; x < 4; ++x) EXPECT_NE(w.state().picture.at(x, 0), Cell{}) << x;
    EXPECT_TRUE(s.log->messages.isEmpty()) << s.log->messages.join('|').toStdString();
    K(w, QKeySequence::Undo);  // the open is one step
    EXPECT_EQ(w.state().picture, Picture());
}

}  // namespace
}  // namespace karvo

namespace karvo {
namespace {

// Under each symmetry, with the axes in the middle and moved, a stroke, a Shift line, a fill
// and a paste are done again mirrored across each axis, the copies within the same undo step.
TEST(Symmetry, EachModeMirrorsTheBrushALineTheFillAndAPasteAsOneUndoStep) {
    struct Mode {
        const char* name;
        int cycles;         // presses of Shift+M from off
        int columns, rows;  // the axes moved by Ctrl+Shift with the arrows
    };
    const Mode modes[] = {
        {"left-right", 1, 0, 0},       {"top-bottom", 2, 0, 0},
        {"four-fold", 3, 0, 0},        {"left-right moved", 1, -7, 0},
        {"four-fold moved", 3, 5, -3}, {"top-bottom moved", 2, 0, 4},
    };
    enum Action { Brush, Line, FillPress, Paste };
    Block block(3, 2);
    for (int i = 0; i < 6; ++i) block.cells[static_cast<std::size_t>(i)] = Cell{i + 2, 1, 2, 3, 4};
    for (const Mode& mode : modes) {
        for (const Action action : {Brush, Line, FillPress, Paste}) {
            const std::string name = std::string(mode.name) + " action " + std::to_string(action);
            InFreshFolder folder;
            Activated s;
            MainWindow& w = *s.window;
            for (int i = 0; i < mode.cycles; ++i) K(w, QKeySequence(Qt::SHIFT | Qt::Key_M));
            const auto arrow = [&](int count, Qt::Key less, Qt::Key more) {
                for (int i = 0; i < std::abs(count); ++i) {
                    K(w, QKeySequence(Qt::CTRL | Qt::SHIFT | (count < 0 ? less : more)));
                }
            };
            arrow(mode.columns, Qt::Key_Left, Qt::Key_Right);
            arrow(mode.rows, Qt::Key_Up, Qt::Key_Down);
            const Symmetry& symmetry = w.state().brush.symmetry;
            const int column = 40 + mode.columns;  // the vertical axis: left of this column
            ASSERT_EQ(symmetry.column, column) << name;
            const int row = symmetry.row;  // the horizontal axis, above this row
            const bool lr = mode.cycles != 2, tb = mode.cycles != 1;
            // The Cell and its images, each once, within the picture.
            const auto withImages = [&](CellPos c) {
                std::set<std::pair<int, int>> all{{c.x, c.y}};
                const int mx = 2 * column - 1 - c.x, my = 2 * row - 1 - c.y;
                if (lr) all.insert({mx, c.y});
                if (tb) all.insert({c.x, my});
                if (lr && tb) all.insert({mx, my});
                std::erase_if(all, [](const auto& p) {
                    return p.first < 0 || p.first >= kVisibleColumns || p.second < 0 ||
                           p.second >= kVisibleRows;
                });
                return all;
            };
            const int y0 = std::max(row - 8, 2);
            Picture start;
            if (action == FillPress) {
                for (int y = y0; y < y0 + 3; ++y) {
                    for (int x = 5; x <= 8; ++x) start.at(x, y).step = 3;
                }
            }
            Load(w, start);
            Picture before = start;
            Picture expected = start;
            const auto raise = [&](CellPos c) {
                for (const auto& [x, y] : withImages(c)) ++expected.at(x, y).step;
            };
            if (action == Brush) {
                K(w, QKeySequence(Qt::Key_BracketRight));  // 3 x 3
                Drag(w, {10, y0}, {12, y0});
                for (int y = y0 - 1; y <= y0 + 1; ++y) {
                    for (int x = 9; x <= 13; ++x) raise({x, y});
                }
            } else if (action == Line) {
                Drag(w, {10, y0}, {10, y0});
                raise({10, y0});
                before = expected;
                Drag(w, {20, y0 + 4}, {20, y0 + 4}, Qt::LeftButton, Qt::ShiftModifier);
                for (const CellPos c : LineCells({10, y0}, {20, y0 + 4})) raise(c);
            } else if (action == FillPress) {
                K(w, QKeySequence(Qt::Key_F));
                Drag(w, {6, y0 + 1}, {6, y0 + 1});
                for (int y = y0; y < y0 + 3; ++y) {
                    for (int x = 5; x <= 8; ++x) raise({x, y});
                }
            } else {
                const std::vector<std::uint8_t> bytes = EncodeCellClipboard(block);
                auto* data = new QMimeData;
                data->setData(kCellsMimeType,
                              QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                         static_cast<qsizetype>(bytes.size())));
                QGuiApplication::clipboard()->setMimeData(data);
                Hover(w, {15, y0});
                K(w, QKeySequence(Qt::CTRL | Qt::Key_V));
                for (int by = 0; by < block.height; ++by) {
                    for (int bx = 0; bx < block.width; ++bx) {
                        // Each image of a Cell takes that Cell's values.
                        for (const auto& [x, y] : withImages({15 + bx, y0 + by})) {
                            expected.at(x, y) = block.at(bx, by);
                        }
                    }
                }
                // Floating, the copies are part of what a save writes.
                const std::unique_ptr<Picture> laid = w.session().pictureAsLaid();
                ASSERT_TRUE(laid) << name;
                EXPECT_EQ(*laid, expected) << name;
                EXPECT_EQ(w.state().picture, start) << name;
                K(w, QKeySequence(Qt::Key_Return));
            }
            // Painting gives the Cells the selectors' Ramp: the Steps tell what was done.
            const auto sameSteps = [&](const Picture& want) {
                if (action == Paste) return w.state().picture == want;
                for (int y = 0; y < kVisibleRows; ++y) {
                    for (int x = 0; x < kVisibleColumns; ++x) {
                        if (w.state().picture.at(x, y).step != want.at(x, y).step) {
                            ADD_FAILURE() << name << ": Cell " << x << "," << y;
                            return false;
                        }
                    }
                }
                return true;
            };
            EXPECT_TRUE(sameSteps(expected)) << name;
            K(w, QKeySequence::Undo);  // the action and its copies: one step
            EXPECT_TRUE(sameSteps(before)) << name;
        }
    }
}

// The horizontal axis comes on in the middle of the rows in view; the readout names the
// mode; M turns left-right on from off and any symmetry off; the gradient is never mirrored.
TEST(Symmetry, TheAxesTheKeysAndTheGradient) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    const Symmetry& symmetry = w.state().brush.symmetry;
    const auto middleRow = [&] {
        const QWidget* viewport = w.scrollArea()->viewport();
        const CanvasView& view = *w.canvas();
        const auto rowAt = [&](int y) {
            return view.canvasPixelAt(view.mapFrom(viewport, QPoint(0, y))).y() / kTileHeight;
        };
        return (rowAt(0) + std::min(rowAt(viewport->height() - 1), kVisibleRows - 1) + 1) / 2;
    };
    // The axis shows on the view, and a floating block's mirrored copy as the block does.
    K(w, QKeySequence(Qt::Key_M));
    Block white(2, 1);
    for (Cell& cell : white.cells) cell = Cell{8, 0, 0, 0xFFFFFF, 0};  // solid colour C
    const std::vector<std::uint8_t> bytes = EncodeCellClipboard(white);
    auto* data = new QMimeData;
    data->setData(kCellsMimeType, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<qsizetype>(bytes.size())));
    QGuiApplication::clipboard()->setMimeData(data);
    Hover(w, {10, 5});
    K(w, QKeySequence(Qt::CTRL | Qt::Key_V));
    const QImage shown = w.canvas()->grab(QRect(0, 0, 640, 160)).toImage();
    const auto at = [&](int x, int y) { return shown.pixel(x, y) & 0xFFFFFF; };
    EXPECT_EQ(at(8 * 10 + 4, 16 * 5 + 8), 0xFFFFFFu);  // the block
    EXPECT_EQ(at(8 * 69 + 4, 16 * 5 + 8), 0xFFFFFFu);  // its copy across columns 39 and 40
    EXPECT_EQ(at(8 * 30 + 4, 16 * 5 + 8), 0u);
    const QRgb cyan = 0x57FFFF;
    EXPECT_TRUE(at(319, 100) == cyan || at(320, 100) == cyan) << std::hex << at(320, 100);
    EXPECT_EQ(at(300, 100), 0u);
    K(w, QKeySequence(Qt::Key_Escape));
    K(w, QKeySequence(Qt::Key_M));
    EXPECT_EQ(w.state().picture, Picture());

    const char* names[] = {"left-right", "top-bottom", "four-fold"};
    for (const char* name : names) {
        K(w, QKeySequence(Qt::SHIFT | Qt::Key_M));
        EXPECT_TRUE(BlockInReadout(w).empty());
        const auto* label = qobject_cast<QLabel*>(w.menuBar()->cornerWidget());
        EXPECT_TRUE(label->text().contains(name)) << label->text().toStdString();
        EXPECT_FALSE(label->text().contains("mirror")) << label->text().toStdString();
    }
    EXPECT_EQ(symmetry.mode, SymmetryMode::FourFold);
    const int firstMiddle = middleRow();
    EXPECT_EQ(symmetry.row, firstMiddle);
    K(w, QKeySequence(Qt::SHIFT | Qt::Key_M));
    EXPECT_EQ(symmetry.mode, SymmetryMode::Off);
    K(w, QKeySequence(Qt::Key_M));
    EXPECT_EQ(symmetry.mode, SymmetryMode::LeftRight);
    K(w, QKeySequence(Qt::SHIFT | Qt::Key_M));
    K(w, QKeySequence(Qt::Key_M));
    EXPECT_EQ(symmetry.mode, SymmetryMode::Off);
    // Further down, the axis comes on where the view is then.
    K(w, QKeySequence(Qt::Key_PageDown));
    K(w, QKeySequence(Qt::Key_PageDown));
    K(w, QKeySequence(Qt::SHIFT | Qt::Key_M));
    K(w, QKeySequence(Qt::SHIFT | Qt::Key_M));
    EXPECT_EQ(symmetry.mode, SymmetryMode::TopBottom);
    EXPECT_EQ(symmetry.row, middleRow());
    EXPECT_GT(symmetry.row, firstMiddle);
    // An axis stays between two Cells of the picture.
    for (int i = 0; i < 50; ++i) K(w, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Left));
    EXPECT_EQ(symmetry.column, 1);
    K(w, QKeySequence(Qt::Key_Home));
    K(w, QKeySequence(Qt::SHIFT | Qt::Key_M));  // four-fold
    // The gradient over a selection changes its Cells alone.
    K(w, QKeySequence(Qt::Key_S));
    Drag(w, {0, 2}, {9, 3});
    K(w, QKeySequence(Qt::Key_G));
    Drag(w, {0, 2}, {9, 2});
    for (int y = 0; y < kVisibleRows; ++y) {
        for (int x = 0; x < kVisibleColumns; ++x) {
            if (!Contains(CellSpan{0, 2, 9, 3}, {x, y})) {
                ASSERT_EQ(w.state().picture.at(x, y), Cell{}) << x << "," << y;
            }
        }
    }
    EXPECT_NE(w.state().picture.at(9, 2), Cell{});
}

}  // namespace
}  // namespace karvo
