// The wide window's side panel: switching tabs, and painting while the first page is hidden.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTabWidget>
#include <QTest>

#include "app/ids.h"
#include "app_test_support.h"
#include "engine/tools.h"

namespace karvo {
namespace {

using test::InFreshFolder;
using test::StartedWindow;

TEST(WideLayout, OtherTabsChangeNothingAndTheFirstTabSelectsAgain) {
    if (test::TestLayout() != Layout::Wide) GTEST_SKIP() << "the side panel is the wide layout's";
    InFreshFolder folder;
    StartedWindow s;
    MainWindow& w = *s.window;
    QTabWidget* panel = w.sidePanel();
    ASSERT_NE(panel, nullptr);
    const QPoint tile5(5 * 8 + 2, 8);
    QCursor::setPos(w.stepStripView()->mapToGlobal(tile5));
    QTest::mouseClick(w.stepStripView(), Qt::LeftButton, Qt::NoModifier, tile5);
    ASSERT_EQ(w.state().selectedStep, 5);
    w.toolSelector()->setCurrentIndex(kDarken);
    QCursor::setPos(panel->mapToGlobal(QPoint(20, 5)));  // on the tab row, off the strip

    for (int tab = 1; tab <= 4; ++tab) {
        panel->setCurrentIndex(tab);
        EXPECT_EQ(w.state().selectedStep, 5) << tab;
        EXPECT_EQ(w.toolSelector()->currentIndex(), kDarken) << tab;
        EXPECT_FALSE(w.markerBandView()->isVisible()) << tab;
        EXPECT_EQ(panel->widget(tab)->children().size(), 0) << tab;
    }
    // The hidden controls keep working: darken with the right button raises the Cell.
    QTest::mouseClick(w.canvas(), Qt::RightButton, Qt::NoModifier, QPoint(8, 16));
    EXPECT_EQ(w.state().picture.at(1, 1).step, 1);
    EXPECT_EQ(w.coordinatesLabel()->coordinates(), "1 1");

    panel->setCurrentIndex(0);
    EXPECT_EQ(w.state().selectedStep, 0);
    EXPECT_EQ(w.toolSelector()->currentIndex(), kDarken);
    EXPECT_TRUE(w.markerBandView()->isVisible());
    EXPECT_EQ(w.markerBandView()->pos(), w.stepStripView()->mapTo(w.surface(), QPoint(0, 16)));
}

}  // namespace
}  // namespace karvo
