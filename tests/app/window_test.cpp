// The window as the user meets it: start-up, painting, the strip, the selectors, the
// preview pane, the autosave and the end of the program.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <filesystem>

#include "app/ids.h"
#include "app/layout.h"
#include "app_test_support.h"
#include "engine/step_tiles.h"
#include "engine/tools.h"
#include "files/project_file.h"
#include "model/blend_colour.h"
#include "test_support.h"

namespace karvo {
namespace {

namespace fs = std::filesystem;
using test::InFreshFolder;
using test::StartedWindow;

// Gives the control's rectangle in the coordinates of surface: its top-left corner mapped through
// every parent between them, with its own size. This lets a place be compared with one expected
// QRect however deeply the control is nested.
QRect PlaceIn(const QWidget* w, const QWidget* surface) {
    return QRect(w->mapTo(surface, QPoint(0, 0)), w->size());
}

// True when every pixel equals kBlack. For an image with no pixels, std::all_of also returns true.
bool AllBlack(const Image& image) {
    return std::all_of(image.pixels().begin(), image.pixels().end(),
                       [](Colour c) { return c == kBlack; });
}

// A Canvas pointer move with the given buttons held, as the platform reports it.
void MoveOnCanvas(MainWindow& w, QPoint at, Qt::MouseButtons held) {
    // A move carries Qt::NoButton as its own button. The held buttons go in the buttons argument,
    // which is what the tests below vary. The global position is mapped from the Canvas, so both
    // positions name the same point.
    QMouseEvent move(QEvent::MouseMove, at, w.canvas()->mapToGlobal(at), Qt::NoButton, held,
                     Qt::NoModifier);
    // sendEvent delivers at once, so the state can be checked on the next line without running the
    // event loop.
    QApplication::sendEvent(w.canvas(), &move);
}

// Clicks the strip with the pointer really over it, as SelectStep reads the pointer.
void ClickStrip(MainWindow& w, int x, Qt::MouseButton button, bool doubleClick = false) {
    // The strip is 16 pixels high, so y 8 lies inside it. The tile is x / 8: for example, x 45
    // gives tile 5 and x 95 gives tile 11.
    const QPoint at(x, 8);
    // The real cursor is moved first. Without it, the click would be judged by wherever the
    // pointer happened to be.
    QCursor::setPos(w.stepStripView()->mapToGlobal(at));
    if (doubleClick) {
        QTest::mouseDClick(w.stepStripView(), button, Qt::NoModifier, at);
    } else {
        QTest::mouseClick(w.stepStripView(), button, Qt::NoModifier, at);
    }
}

TEST(Window, StartsAsDrawnWithoutAnAutosave) {
    InFreshFolder folder;
    QCursor::setPos(1000, 1000);
    StartedWindow started;
    MainWindow& w = *started.window;
    const bool wide = test::TestLayout() == Layout::Wide;
    // The starting height is the screen height less 172 in the wide layout, or less 72 in the
    // compact one. For example, a 1080-pixel screen gives 908 or 1008.
    const int h = w.startingHeight();
    const int screen = QGuiApplication::primaryScreen()->size().height();
    EXPECT_EQ(h, screen - (wide ? 172 : 72));
    EXPECT_EQ(w.windowTitle(), "KARVO: ANSI shader tool (Brindlemoor Edition) v0.140817");
    EXPECT_EQ(w.size(), QSize(wide ? 1384 : 744, h));
    EXPECT_EQ(w.pos(), QPoint(0, 0));
    const QWidget* s = w.surface();
    // The surface starts at the window's left edge, directly under the menu bar.
    EXPECT_EQ(s->mapTo(&w, QPoint(0, 0)), QPoint(0, w.menuBar()->height()));

    // The strip's row: on the window in the compact layout, on the first tab's page in the
    // wide one.
    const QWidget* row = wide ? w.sidePanel()->widget(0) : s;
    // In the compact layout, x 132 is the 84-pixel preview pane plus the 48-pixel coordinates
    // label (84 + 48). The strip shares the label's row at h - 52.
    const QPoint strip = wide ? QPoint(80, 40) : QPoint(132, h - 52);
    struct Place {
        const char* what;
        const QWidget* control;
        const QWidget* parent;
        QRect place;
    };
    // Each entry names a control, the parent it must have, and its rectangle in that parent's
    // coordinates.
    std::vector<Place> places = {
        {"preview pane", w.previewPane(), s, QRect(0, 0, 84, h - 56)},
        {"scroll area", w.scrollArea(), s, QRect(84, 0, 661, h - 60)},
        {"coordinates", w.coordinatesLabel(), s, QRect(84, h - 52, 48, 32)},
        {"strip", w.stepStripView(), row, QRect(strip, QSize(96, 16))},
        {"tool", w.toolSelector(), row, wide ? QRect(352, 40, 128, 24) : QRect(0, h - 52, 80, 24)},
        // The band lies directly below the strip, on the window.
        {"marker band", w.markerBandView(), s,
         QRect(w.stepStripView()->mapTo(s, QPoint(0, 16)), QSize(96, 6))},
    };
    // The selectors are 40 pixels wide and start 104 pixels right of the strip, 8 past its
    // 96-pixel width. For example, in the compact layout selector 2 sits at x 132 + 104 + 80 =
    // 316.
    for (int i = 0; i < 4; ++i) {
        places.push_back({"colour selector", w.colourSelector(i), row,
                          QRect(strip.x() + 104 + 40 * i, strip.y(), 40, 24)});
    }
    // The side panel exists only in the wide layout. It starts at x 753, 8 pixels past the scroll
    // area's right edge (84 + 661 = 745).
    if (wide) places.push_back({"side panel", w.sidePanel(), s, QRect(753, 0, 623, h - 60)});
    for (const Place& p : places) {
        EXPECT_EQ(p.control->parentWidget(), p.parent) << p.what;
        EXPECT_EQ(PlaceIn(p.control, p.parent), p.place) << p.what;
    }
    // The band's top is the strip's top plus its height: h - 52 + 16 = h - 36.
    if (!wide) {
        EXPECT_EQ(w.markerBandView()->pos(), QPoint(132, h - 36));
    }

    // The pane's contents are 80 wide, 4 less than its 84-pixel rectangle. The state's pane image
    // has the same size.
    EXPECT_EQ(w.previewPane()->contentsRect().size(), QSize(80, h - 60));
    EXPECT_EQ(w.state().previewPane.width(), 80);
    EXPECT_EQ(w.state().previewPane.height(), h - 60);
    EXPECT_EQ(w.scrollArea()->verticalScrollBar()->singleStep(), 10);
    EXPECT_EQ(w.canvas()->size(), QSize(640, 16000));
    // Before any Cell is touched, both read 0000 twice. coordinates() separates the two with \r,
    // while the shown text uses \n.
    EXPECT_EQ(w.coordinatesLabel()->coordinates(), "0000\r0000");
    EXPECT_EQ(w.coordinatesLabel()->text(), "0000\n0000");

    // These are the starting indices of the four selectors; the same four values build the
    // starting ramp checked further down.
    const int starts[4] = {0, 8, 7, 15};
    for (int i = 0; i < 4; ++i) {
        QComboBox* c = w.colourSelector(i);
        EXPECT_EQ(c->count(), 16);
        EXPECT_EQ(c->currentIndex(), starts[i]);
        EXPECT_EQ(c->itemText(5), QString());
        // Only the low 24 bits are compared, so the icon's alpha does not count.
        EXPECT_EQ(c->itemIcon(5).pixmap(20, 12).toImage().pixel(3, 3) & 0xFFFFFF, 0xAB00ABu);
    }
    QComboBox* tool = w.toolSelector();
    EXPECT_EQ(tool->count(), 5);
    EXPECT_EQ(tool->itemText(0), "lighten");
    EXPECT_EQ(tool->itemText(1), "darken");
    EXPECT_EQ(tool->itemText(2), "paint");
    EXPECT_EQ(tool->itemText(3), "select");
    EXPECT_EQ(tool->itemText(4), "gradient");
    EXPECT_EQ(tool->currentIndex(), 0);
    if (wide) {
        QTabWidget* panel = w.sidePanel();
        QStringList tabs;
        for (int i = 0; i < panel->count(); ++i) tabs << panel->tabText(i);
        EXPECT_EQ(tabs, (QStringList{"ANSI shade", "Paint", "dummy2", "dummy3", "dummy4"}));
        EXPECT_EQ(panel->currentIndex(), 0);
        // In the wide layout nothing sits where the compact layout puts its tool selector.
        EXPECT_EQ(s->childAt(20, h - 40), nullptr);  // where the compact tool sits: empty
    } else {
        EXPECT_EQ(w.sidePanel(), nullptr);
    }

    // A fresh start shows a black Canvas and an empty Picture with Step 0 selected. The timer is
    // armed at 60000 ms, nothing has been told, and no autosave exists until the first tick or
    // exit.
    EXPECT_TRUE(AllBlack(w.state().canvas.image()));
    EXPECT_EQ(w.state().picture, Picture());
    EXPECT_EQ(w.state().ramp, ReadRamp({0, 8, 7, 15}));
    EXPECT_EQ(w.state().selectedStep, 0);
    EXPECT_TRUE(w.autosaveTimer().isActive());
    EXPECT_EQ(w.autosaveTimer().interval(), 60000);
    EXPECT_TRUE(started.log->messages.isEmpty());
    EXPECT_FALSE(fs::exists("autosave.ast"));
}

TEST(Window, MenuBarHoldsTheFileMenuInOrderWithTheUsualKeys) {
    InFreshFolder folder;
    StartedWindow started;
    const QList<QAction*> top = started.window->menuBar()->actions();
    ASSERT_EQ(top.size(), 1);
    EXPECT_EQ(top[0]->text(), "file");
    QStringList items;
    // Each action becomes its text, or "-" for a separator, followed by its shortcut if it has
    // one. Items of a submenu get a ">" prefix; only one level of submenus is walked.
    const auto add = [&](QAction* a, const QString& prefix) {
        const QString key = a->shortcut().toString();
        items << prefix + (a->isSeparator() ? "-" : a->text()) + (key.isEmpty() ? "" : " " + key);
    };
    for (QAction* a : top[0]->menu()->actions()) {
        add(a, "");
        if (a->menu()) {
            for (QAction* sub : a->menu()->actions()) add(sub, ">");
        }
    }
    EXPECT_EQ(items, (QStringList{"new Ctrl+N", "open Ctrl+O", "save Ctrl+S", "-", "export",
                                  ">.ANS Ctrl+E", ">.PNG Ctrl+Shift+E", "reference image\u2026",
                                  "drop reference image", "reference image to steps Ctrl+I",
                                  "reference image to steps of the ramp Ctrl+Shift+I", "-",
                                  "erase temporary file", "-", "quit Ctrl+Q", "-", "about"}));
}

TEST(Window, StartsWithTheAutosavedPictureShown) {
    InFreshFolder folder;
    auto picture = std::make_unique<Picture>();
    // The palette entries are cast to int for the Cell's colour fields.
    const int blue = static_cast<int>(kPalette[1]), yellow = static_cast<int>(kPalette[14]);
    picture->at(2, 3) = Cell{6, 0, blue, yellow, 0};
    ASSERT_TRUE(SaveProject("autosave.ast", *picture));
    StartedWindow started;
    MainWindow& w = *started.window;
    EXPECT_EQ(w.state().picture, *picture);
    // What the view shows of Cell (2, 3), painted by the widget itself.
    const QImage shown = w.canvas()->grab(QRect(16, 48, 8, 16)).toImage();
    // The QColor is packed the same way as a palette Colour, so the two compare directly.
    const auto colourAt = [&](int x, int y) {
        const QColor c = shown.pixelColor(x, y);
        return PackColour(c.red(), c.green(), c.blue());
    };
    EXPECT_EQ(colourAt(0, 0), kPalette[1]);
    EXPECT_EQ(colourAt(1, 0), kPalette[14]);
    EXPECT_EQ(test::CellBlock(w.state().canvas.image(), 2, 3).pixel(1, 0), kPalette[14]);
    // Cell row 3 gives preview rows 6 and 7, two per Cell row, while the column stays 2.
    const Colour blend = BlendColour(kPalette[1], kPalette[14], 2);
    EXPECT_EQ(w.state().previewPane.pixel(2, 6), blend);
    EXPECT_EQ(w.state().previewPane.pixel(2, 7), blend);
}

TEST(Window, AStrokeLightensEachCellOncePerEvent) {
    InFreshFolder folder;
    StartedWindow started;
    MainWindow& w = *started.window;
    // (100, 200) is Cell (12, 12), since 100 / 8 = 12 and 200 / 16 = 12. The press raises it to
    // Step 1.
    QTest::mousePress(w.canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 200));
    MoveOnCanvas(w, QPoint(101, 201), Qt::LeftButton);  // same Cell: one more Step
    // (120, 200) is Cell (15, 12), a new Cell, so it takes one Step.
    MoveOnCanvas(w, QPoint(120, 200), Qt::LeftButton);
    // Outside the Canvas while the button is held: clamped to the edge Cell.
    MoveOnCanvas(w, QPoint(-30, 16100), Qt::LeftButton);
    QTest::mouseRelease(w.canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(-30, 16100));
    // (300, 300) would be Cell (37, 18); the check below shows it stays at Step 0.
    MoveOnCanvas(w, QPoint(300, 300), Qt::NoButton);  // no button: nothing
    EXPECT_EQ(w.state().picture.at(12, 12).step, 2);
    EXPECT_EQ(w.state().picture.at(15, 12).step, 1);
    EXPECT_EQ(w.state().picture.at(0, 999).step, 1);
    EXPECT_EQ(w.state().picture.at(37, 18).step, 0);
    EXPECT_EQ(w.coordinatesLabel()->coordinates(), "0000\r0999");
    EXPECT_EQ(test::CellBlock(w.state().canvas.image(), 12, 12), w.state().tileTable.tiles[2]);
    // Cell row 12 is shown on preview row 24.
    EXPECT_EQ(w.state().previewPane.pixel(12, 24), PackColour(43, 43, 43));
    EXPECT_EQ(w.state().picture.at(12, 12).colourD, 0xFFFFFF);
}

TEST(Window, BothButtonsRunLeftThenRightAndPaintIgnoresTheRightButton) {
    InFreshFolder folder;
    StartedWindow started;
    MainWindow& w = *started.window;
    w.state().picture.at(0, 0).step = 0;
    // The left button lightens 0 to 1, and then the right button brings it back to 0.
    MoveOnCanvas(w, QPoint(3, 3), Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(w.state().picture.at(0, 0).step, 0);  // up one, down one
    EXPECT_EQ(w.coordinatesLabel()->coordinates(), "0 0");
    w.toolSelector()->setCurrentIndex(kDarken);
    // With darken chosen, the left button leaves Step 0 where it is. The right button then raises
    // it, ending at 1.
    MoveOnCanvas(w, QPoint(3, 3), Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(w.state().picture.at(0, 0).step, 1);

    w.toolSelector()->setCurrentIndex(kPaint);
    const Picture before = w.state().picture;
    // (96, 5520) is Cell (12, 345). The label follows the pointer even though paint leaves the
    // Picture alone.
    QTest::mouseClick(w.canvas(), Qt::RightButton, Qt::NoModifier, QPoint(8 * 12, 16 * 345));
    EXPECT_EQ(w.coordinatesLabel()->coordinates(), "12 345");
    EXPECT_EQ(w.state().picture, before);
}

TEST(Window, EveryKindOfStripClickSelectsTheTileAndChoosesPaint) {
    InFreshFolder folder;
    StartedWindow started;
    MainWindow& w = *started.window;
    const std::map<Colour, char> key = {{kBlack, '.'}, {kMarkerSilver, 's'}};
    struct Case {
        int x;
        Qt::MouseButton button;
        bool doubleClick;
        int step;
    };
    // Each case gives the strip x, the button, whether it is a double click, and the Step that x /
    // 8 selects.
    const Case cases[] = {{0, Qt::LeftButton, false, 0},
                          {15, Qt::RightButton, false, 1},
                          {88, Qt::LeftButton, true, 11},
                          {45, Qt::LeftButton, false, 5},
                          {95, Qt::RightButton, true, 11}};
    for (const Case& c : cases) {
        // Lighten is chosen before each click, so the switch to paint is seen every time.
        w.toolSelector()->setCurrentIndex(kLighten);
        ClickStrip(w, c.x, c.button, c.doubleClick);
        EXPECT_EQ(w.toolSelector()->currentIndex(), kPaint) << c.x;
        EXPECT_EQ(w.state().selectedStep, c.step) << c.x;
        // The marker's tip sits under column 8 t + 3 of the strip.
        const QImage surface = w.surface()->grab().toImage();
        const QPoint band = w.markerBandView()->pos();
        // Along row 1 of the band, exactly one of the 96 columns is silver: 8 * Step + 3. For
        // example, Step 5 gives column 43.
        for (int col = 0; col < 96; ++col) {
            const bool silver =
                (surface.pixel(band.x() + col, band.y() + 1) & 0xFFFFFF) == 0xC0C0C0;
            EXPECT_EQ(silver, col == 8 * c.step + 3) << c.x << " column " << col;
        }
    }
    // The start of a drag that has left the strip when handled selects Step 0.
    QCursor::setPos(w.surface()->mapToGlobal(QPoint(5, 5)));
    QTest::mousePress(w.stepStripView(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 8));
    EXPECT_EQ(w.state().selectedStep, 0);
}

TEST(Window, AColourSelectorChangeRebuildsTheStripAndLeavesThePicture) {
    InFreshFolder folder;
    StartedWindow started;
    MainWindow& w = *started.window;
    QTest::mouseClick(w.canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    // The Step is set directly, to show that the rebuild below leaves it unchanged.
    w.state().selectedStep = 7;
    const Image canvas = w.state().canvas.image();
    const Image preview = w.state().preview;
    // Selector 3 holds D. Index 4 replaces 15 in the ramp, so it becomes {0, 8, 7, 4}.
    w.colourSelector(3)->setCurrentIndex(4);  // D: red
    // The strip and the tiles are those that the new Ramp builds, shown in the view.
    const test::BuiltTiles expected = test::TilesOf(ReadRamp({0, 8, 7, 4}));
    EXPECT_EQ(w.state().stepStrip, expected.strip);
    EXPECT_EQ(w.state().tileTable.tiles, expected.table.tiles);
    const QImage shown = w.stepStripView()->grab().toImage();
    // Column 8 * 9 + 2 is pixel 2 of tile 9, which takes colour D.
    const QColor red = shown.pixelColor(8 * 9 + 2, 0);
    EXPECT_EQ(PackColour(red.red(), red.green(), red.blue()), kPalette[4]);
    EXPECT_EQ(w.state().ramp.colours[3], kPalette[4]);
    EXPECT_EQ(w.state().tileTable.tiles[9].pixel(2, 0), kPalette[4]);  // a white mask pixel
    EXPECT_EQ(w.state().stepStrip.pixel(8 * 9 + 2, 0), kPalette[4]);
    // Only the strip and the tiles are rebuilt. The Canvas and the preview keep the Picture as it
    // was drawn.
    EXPECT_EQ(w.state().canvas.image(), canvas);
    EXPECT_EQ(w.state().preview, preview);
    EXPECT_EQ(w.state().selectedStep, 7);
}

TEST(Window, ThePaneFollowsTheScrollByWholePreviewRows) {
    InFreshFolder folder;
    StartedWindow started;
    MainWindow& w = *started.window;
    // This pixel is set in the preview image only. It can reach the pane only through a refresh.
    w.state().preview.setPixel(0, 1, kWhite);
    QScrollBar* bar = w.scrollArea()->verticalScrollBar();
    // The offset is the scroll value divided by 8, rounded down. 7 gives 0, so the pane is not
    // redrawn.
    bar->setValue(7);
    EXPECT_EQ(w.state().previewOffset, 0);
    EXPECT_EQ(w.state().previewPane.pixel(0, 1), kBlack);  // not refreshed
    bar->setValue(8);
    EXPECT_EQ(w.state().previewOffset, 1);
    // At offset 1, preview row 1 is shown on pane row 0.
    EXPECT_EQ(w.state().previewPane.pixel(0, 0), kWhite);
    EXPECT_EQ(w.state().previewPane.height(), w.height() - 64);
    bar->setValue(bar->maximum());
    // The scroll maximum divided by 8, rounded down in the same way.
    const int offset = bar->maximum() / 8;
    EXPECT_EQ(w.state().previewOffset, offset);
    EXPECT_EQ(w.state().previewPane.pixel(0, w.state().previewPane.height() - 1), kBlack);
}

TEST(Window, TimerTickCloseAndQuitWriteTheAutosave) {
    InFreshFolder folder;
    {
        StartedWindow started;
        // A tick writes the whole project file.
        test::Tick(*started.window);
        EXPECT_EQ(fs::file_size("autosave.ast"), kProjectFileBytes);
        // The file is removed so that the next check sees only what close writes.
        fs::remove("autosave.ast");
        QTest::mouseClick(started.window->canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
        EXPECT_TRUE(started.window->close());
        EXPECT_TRUE(started.window->finished());
        auto saved = std::make_unique<Picture>();
        ASSERT_TRUE(LoadProject("autosave.ast", *saved));
        EXPECT_EQ(saved->at(0, 0).step, 1);
    }
    // The file is removed again so that the second window starts with an empty Picture.
    fs::remove("autosave.ast");
    {
        StartedWindow started;
        EXPECT_EQ(started.window->state().picture.at(0, 0).step, 0);
        started.window->route(test::MenuEvent(*started.window, kMenuQuit));
        EXPECT_TRUE(started.window->finished());
        EXPECT_TRUE(fs::exists("autosave.ast"));
        EXPECT_TRUE(started.log->messages.isEmpty());
    }
}

TEST(Window, FailedAutosavesAreToldOnceAndTheSecondFailedExitLeavesARescueCopy) {
    InFreshFolder folder;
    // A folder holding the autosave's name makes every write there fail.
    fs::create_directory("autosave.ast");  // stands where the file must go
    StartedWindow started;
    MainWindow& w = *started.window;
    QTest::mouseClick(w.canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    const QString path = QString::fromStdString(AutosavePath());
    // Three ticks fail in turn, but only the first is told.
    for (int tick = 0; tick < 3; ++tick) test::Tick(w);
    ASSERT_EQ(started.log->messages.size(), 1);  // once, not every minute
    EXPECT_TRUE(started.log->messages[0].contains(path));
    EXPECT_TRUE(started.log->messages[0].contains("not saved"));
    // The first failed exit refuses to close and tells again; the window stays open.
    EXPECT_FALSE(w.close());
    EXPECT_FALSE(w.finished());
    ASSERT_EQ(started.log->messages.size(), 2);
    EXPECT_TRUE(started.log->messages[1].contains(path));
    EXPECT_TRUE(w.isVisible());
    w.route(test::MenuEvent(w, kMenuQuit));  // the second try ends, with a rescue copy
    EXPECT_TRUE(w.finished());
    ASSERT_EQ(started.log->messages.size(), 3);
    const std::vector<std::string> rescued = test::NamesIn(PictureKeeper::RescueFolder());
    ASSERT_FALSE(rescued.empty());
    // The last name in the rescue folder is used as the copy.
    const fs::path copy = fs::path(PictureKeeper::RescueFolder()) / rescued.back();
    EXPECT_TRUE(started.log->messages[2].contains(QString::fromStdString(copy.string())));
    // The copy holds exactly the encoded Picture as it stands.
    EXPECT_EQ(test::ReadBytes(copy), EncodeProject(w.state().picture));
    EXPECT_EQ(w.state().picture.at(0, 0).step, 1);
    fs::remove(copy);
}

// A rescue copy that cannot be written either is said, and leaves no empty file behind in the
// rescue folder under the name it had claimed.
TEST(Window, ARescueCopyThatCannotBeWrittenLeavesNoEmptyFile) {
    test::SmallDisk disk(4096);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
    InFreshFolder folder;
    fs::create_directory("autosave.ast");  // stands where the file must go
    // The check below shows that the rescue folder follows XDG_DATA_HOME, so the rescue copy has
    // to go onto the small disk.
    const test::ScopedEnv data("XDG_DATA_HOME", (disk.path() / "data").string());
    fs::create_directories(PictureKeeper::RescueFolder());
    StartedWindow started;
    MainWindow& w = *started.window;
    QTest::mouseClick(w.canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    // With no room left, a name can still be made, but no contents can be written.
    disk.fill(0);  // room for a name, not for what it holds
    EXPECT_FALSE(w.close());
    w.route(test::MenuEvent(w, kMenuQuit));  // the second try: no rescue copy either
    // Even the second try does not end, because no rescue copy could be written.
    EXPECT_FALSE(w.finished());
    ASSERT_EQ(started.log->messages.size(), 2);
    EXPECT_TRUE(started.log->messages[1].contains("nor to"))
        << started.log->messages[1].toStdString();
    EXPECT_EQ(test::NamesIn(PictureKeeper::RescueFolder()), std::vector<std::string>{});
    // Having said the picture could not be kept anywhere, the next close ends.
    EXPECT_TRUE(w.close());  // closed again, it ends without the picture, as it said
}

// A disk that fills and frees, so that autosave.ast itself stays as it was: another file
// standing in its place would be a change on disk, which sends the picture to a rescue copy.
TEST(Window, ASavedPictureMakesAFailedExitAskAgain) {
    test::SmallDisk disk(4096);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
    InFreshFolder folder(disk.path());
    StartedWindow started;
    MainWindow& w = *started.window;
    // Removing the filler gives the disk room again.
    const auto makeRoom = [&] { fs::remove(disk.path() / "filler"); };
    disk.fill(8 * 1024);
    // The first failed close arms the next close to end with a rescue copy.
    EXPECT_FALSE(w.close());  // failed once: the next close would end with a rescue copy
    makeRoom();
    // A successful save clears that failure, so the next failed close is told and refused again,
    // not ended.
    test::Tick(w);  // works: the failure is forgotten
    ASSERT_TRUE(fs::exists("autosave.ast"));
    disk.fill(8 * 1024);
    EXPECT_FALSE(w.close());  // a new failure, told again
    EXPECT_FALSE(w.finished());
    // The two lines are one for each failed close.
    EXPECT_EQ(started.log->messages.size(), 2) << started.log->messages.join("|").toStdString();
    makeRoom();
    EXPECT_TRUE(w.close());
    // No rescue copy was made: only the autosave remains beside the lock.
    EXPECT_EQ(test::NamesButTheLock(disk.path()), std::vector<std::string>{"autosave.ast"});
}

}  // namespace
}  // namespace karvo
