// The reference image turned into Steps in the window: the same Cells as karvo-export gives,
// over the selection or the whole picture, at the image's place and scale.
#include <gtest/gtest.h>
#include <png.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWheelEvent>

#include "app/ids.h"
#include "app/reference_image.h"
#include "app_test_support.h"
#include "files/image_file.h"
#include "files/picture_file.h"
#include "files/project_file.h"
#include "image_writer.h"
#include "test_support.h"

namespace karvo {
namespace {

using test::Activated;
using test::InFreshFolder;
using test::Key;

// The "file" menu's item of that label.
QAction* FileItem(MainWindow& w, const QString& label) {
    for (QAction* a : w.menuBar()->actions().front()->menu()->actions()) {
        if (a->text() == label) return a;
    }
    ADD_FAILURE() << "no item " << label.toStdString();
    return nullptr;
}

void WheelAt(QWidget* view, QPoint at, int notches) {
    QWheelEvent event(at, view->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &event);
}

// A sky over roofs, as a photograph's.
std::vector<std::uint8_t> Landscape(int width, int height) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            const bool roof = y > height / 2 && (x / 24) % 3 == 0;
            p[0] = static_cast<std::uint8_t>(roof ? 140 : 30 + 170 * x / width);
            p[1] = static_cast<std::uint8_t>(roof ? 50 : 80 + 140 * y / height);
            p[2] = static_cast<std::uint8_t>(roof ? 20 : 240 - 80 * y / height);
        }
    }
    return rgb;
}

// The picture the files' reading makes of an image, as karvo-export makes it.
Picture Converted(const std::string& path, const ImageStepsOptions& options) {
    ImageFile image;
    EXPECT_EQ(image.open(path), "");
    Picture picture;
    int rowsCut = 0;
    EXPECT_EQ(PictureFromImage(image, options, picture, rowsCut), "");
    return picture;
}

// An image 640 pixels wide at its starting place gives the Cells karvo-export gives, shown or
// hidden, with the Cells' own looks (Ctrl+I) or the Ramp's Steps (Ctrl+Shift+I); one undo
// step each. With no image the items are off and the keys do nothing.
TEST(Reference, ToStepsGivesTheCellsKarvoExportGives) {
    InFreshFolder folder;
    Activated s;
    MainWindow& w = *s.window;
    QAction* toSteps = FileItem(w, "reference image to steps");
    QAction* toRamp = FileItem(w, "reference image to steps of the ramp");
    ASSERT_TRUE(toSteps && toRamp);
    EXPECT_FALSE(toSteps->isEnabled());
    EXPECT_FALSE(toRamp->isEnabled());
    Key(w, w.canvas(), QKeySequence(Qt::CTRL | Qt::Key_I));
    EXPECT_EQ(w.state().history.undoCount(), 0u);
    EXPECT_EQ(w.state().picture, Picture());

    test::WriteBytes("land.png", test::PngBytes(640, 48, Landscape(640, 48), PNG_COLOR_TYPE_RGB));
    test::WriteBytes("land.jpg", test::JpegBytes(640, 64, Landscape(640, 64)));
    ImageStepsOptions ramp;
    ramp.ramp = std::array<int, 4>{0, 8, 7, 15};  // the selectors' Ramp at the start
    for (const char* file : {"land.png", "land.jpg"}) {
        for (const bool ofTheRamp : {false, true}) {
            s.choose(kMenuReferenceImage, file);
            ASSERT_TRUE(toSteps->isEnabled());
            EXPECT_TRUE(toRamp->isEnabled());
            if (ofTheRamp) Key(w, w.canvas(), QKeySequence(Qt::Key_R));  // hidden
            const std::size_t steps = w.state().history.undoCount();
            Key(w, w.canvas(),
                QKeySequence(ofTheRamp ? Qt::CTRL | Qt::SHIFT | Qt::Key_I : Qt::CTRL | Qt::Key_I));
            EXPECT_EQ(w.state().history.undoCount(), steps + 1) << file;
            const Picture expected = Converted(file, ofTheRamp ? ramp : ImageStepsOptions{});
            EXPECT_NE(expected, Picture());
            EXPECT_TRUE(test::SamePicture(w.state().picture, expected)) << file << ofTheRamp;
            EXPECT_TRUE(test::DrawnFromThePicture(w.state()));
            w.undo();
            EXPECT_EQ(w.state().picture, Picture()) << file;
        }
    }
}

// Over a selection only its Cells whose centres lie on the image change; the Cells around
// it and those of it off the image stay as they are. A scaled image covers what it covers.
TEST(Reference, ToStepsOverTheSelectionAndAtTheImagesScale) {
    InFreshFolder folder;
    auto marked = std::make_unique<Picture>();
    const Cell mark{3, test::C(1), test::C(2), test::C(3), test::C(4)};
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < kVisibleColumns; ++x) marked->at(x, y) = mark;
    }
    ASSERT_TRUE(SaveProject("marked.ast", *marked));
    test::WriteBytes("land.png", test::PngBytes(640, 48, Landscape(640, 48), PNG_COLOR_TYPE_RGB));
    Activated s;
    MainWindow& w = *s.window;
    s.choose(kMenuOpen, "marked.ast");
    s.choose(kMenuReferenceImage, "land.png");
    w.session().selection() = CellSpan{10, 1, 20, 5};
    Key(w, w.canvas(), QKeySequence(Qt::CTRL | Qt::Key_I));
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < kVisibleColumns; ++x) {
            const bool converted = x >= 10 && x <= 20 && y >= 1 && y <= 2;  // rows 0..2 on it
            EXPECT_EQ(w.state().picture.at(x, y) != mark, converted) << x << "," << y;
        }
    }
    w.undo();
    // Larger around the picture's top left: 6 rows and all 80 columns on it.
    w.session().selection().reset();
    QTest::keyPress(w.canvas(), Qt::Key_Space);
    WheelAt(w.canvas(), {0, 0}, 7);  // 1.1^7: 1.95 times
    QTest::keyRelease(w.canvas(), Qt::Key_Space);
    const double shown = 48 * w.canvas()->reference()->scale();
    ASSERT_NEAR(shown, 93.5, 0.1);
    Key(w, w.canvas(), QKeySequence(Qt::CTRL | Qt::Key_I));
    for (int y = 0; y < 10; ++y) {
        const bool on = y * 16 + 8 < shown;
        EXPECT_EQ(w.state().picture.at(40, y) != mark, on) << y;
    }
    // A floating block is laid first, and the conversion goes on.
    w.session().selection() = CellSpan{0, 0, 3, 2};
    Key(w, w.canvas(), QKeySequence(Qt::CTRL | Qt::Key_C));
    Key(w, w.canvas(), QKeySequence(Qt::CTRL | Qt::Key_V));
    ASSERT_TRUE(w.session().floats());
    Key(w, w.canvas(), QKeySequence(Qt::CTRL | Qt::Key_I));
    EXPECT_FALSE(w.session().floats());
}

}  // namespace
}  // namespace karvo
