// The colour selectors show their swatches at 20 x 12, closed and after their list opened.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QToolTip>

#include "app/tooltips.h"
#include "app_test_support.h"

namespace karvo {
namespace {

using test::InFreshFolder;
using test::StartedWindow;

// The rows of the widget's picture holding the colour.
int RowsOf(const QImage& image, QRgb colour) {
    // Counts each row of the image that holds at least one pixel of the colour, so a swatch 12
    // pixels high gives 12.
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The alpha byte is masked off on both sides, so only red, green and blue must match.
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) {
                ++rows;
                // Stop at the first match so a row is counted once, however wide the swatch is.
                break;
            }
        }
    }
    return rows;
}

TEST(ColourSelector, ShowsItsSwatchTwelveRowsHighBeforeAndAfterItsListOpens) {
    InFreshFolder folder;
    StartedWindow started;
    QComboBox* selector = started.window->colourSelector(1);  // starts at 8, dark grey
    // The grey is read from the item's own icon drawn at 20 x 12, so the check follows whatever
    // colour the selector paints.
    const QRgb grey = selector->itemIcon(8).pixmap(20, 12).toImage().pixel(0, 0);
    const QImage closed = selector->grab().toImage();
    EXPECT_EQ(RowsOf(closed, grey), 12);

    selector->showPopup();
    EXPECT_EQ(selector->view()->iconSize(), QSize(20, 12));
    selector->hidePopup();
    EXPECT_EQ(selector->iconSize(), QSize(20, 12));
    // Opening and closing the list must leave the closed selector pixel for pixel as it was
    // before.
    EXPECT_EQ(selector->grab().toImage(), closed);
}

TEST(Tooltips, TellTheStepTheColourAndTheTool) {
    const std::pair<int, const char*> steps[] = {
        {0, "step 0: colour A, solid, key 1"},
        {1, "step 1: colour A to B, level 1 (light shade), key 2"},
        {4, "step 4: colour B, solid, key 5"},
        {7, "step 7: colour B to C, level 3 (dark shade), key 8"},
        {10, "step 10: colour C to D, level 2 (medium shade), key -"},
        {11, "step 11: colour C to D, level 3 (dark shade), key ="},
    };
    // A step's key runs 1 to 9, then '-' and '=' for steps 10 and 11.
    for (const auto& [step, text] : steps) EXPECT_EQ(StepTip(step), text);
    EXPECT_EQ(ColourSelectorTip(0, 6), "colour A of the ramp: brown");
    EXPECT_EQ(ColourSelectorTip(3, 15), "colour D of the ramp: white");
    EXPECT_EQ(ColourSelectorTip(2, 9), "colour C of the ramp: light blue");

    InFreshFolder folder;
    StartedWindow started;
    MainWindow& w = *started.window;
    EXPECT_EQ(w.colourSelector(1)->toolTip(), "colour B of the ramp: dark grey");
    // The tooltip follows the current index: item 4 is red.
    w.colourSelector(1)->setCurrentIndex(4);
    EXPECT_EQ(w.colourSelector(1)->toolTip(), "colour B of the ramp: red");
    EXPECT_TRUE(w.toolSelector()->toolTip().startsWith("lighten: the left button"));
    w.toolSelector()->setCurrentIndex(2);
    EXPECT_TRUE(w.toolSelector()->toolTip().startsWith("paint: the left button"));
    // Over the strip: the Step under the pointer.
    QHelpEvent help(QEvent::ToolTip, QPoint(8 * 7 + 3, 8),
                    w.stepStripView()->mapToGlobal(QPoint(59, 8)));
    // With steps 8 pixels wide, x = 8 * 7 + 3 = 59 falls inside step 7, whose tip is expected
    // below.
    QApplication::sendEvent(w.stepStripView(), &help);
    EXPECT_EQ(QToolTip::text(), "step 7: colour B to C, level 3 (dark shade), key 8");
    // Hidden so the shown tooltip does not stay up for the tests after this one.
    QToolTip::hideText();
}

}  // namespace
}  // namespace karvo
