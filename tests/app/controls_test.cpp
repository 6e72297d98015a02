// The colour selectors show their swatches at 20 x 12, closed and after their list opened.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>

#include "app_test_support.h"

namespace karvo {
namespace {

using test::InFreshFolder;
using test::StartedWindow;

// The rows of the widget's picture holding the colour.
int RowsOf(const QImage& image, QRgb colour) {
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) {
                ++rows;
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
    const QRgb grey = selector->itemIcon(8).pixmap(20, 12).toImage().pixel(0, 0);
    const QImage closed = selector->grab().toImage();
    EXPECT_EQ(RowsOf(closed, grey), 12);

    selector->showPopup();
    EXPECT_EQ(selector->view()->iconSize(), QSize(20, 12));
    selector->hidePopup();
    EXPECT_EQ(selector->iconSize(), QSize(20, 12));
    EXPECT_EQ(selector->grab().toImage(), closed);
}

}  // namespace
}  // namespace karvo
