// The program's own style and the swatch combo boxes: what they show is what Qt's own
// would, with their start-up work moved to first use.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyleOption>

#include "app/program_style.h"
#include "app_test_support.h"

namespace karvo {
namespace {

using test::InFreshFolder;
using test::StartedWindow;

TEST(ProgramStyle, ExtensionArrowsAreTheBaseStylesInBothDirections) {
    ProgramStyle style;
    QStyle* base = style.baseStyle();
    for (QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            QStyleOption option;
            option.direction = direction;
            const QIcon deferred = style.standardIcon(which, &option);
            const QIcon own = base->standardIcon(which, &option);
            ASSERT_FALSE(own.isNull());
            EXPECT_FALSE(deferred.isNull());
            EXPECT_EQ(deferred.availableSizes(), own.availableSizes());
            for (int size : {8, 16, 24}) {
                EXPECT_EQ(deferred.actualSize(QSize(size, size)),
                          own.actualSize(QSize(size, size)));
                EXPECT_EQ(deferred.pixmap(size).toImage(), own.pixmap(size).toImage())
                    << which << " " << direction << " " << size;
            }
        }
    }
    // Every other icon comes from the base style unchanged.
    EXPECT_EQ(style.standardIcon(QStyle::SP_ArrowUp).pixmap(16).toImage(),
              base->standardIcon(QStyle::SP_ArrowUp).pixmap(16).toImage());
}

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
