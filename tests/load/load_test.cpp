// Long sessions: a stroke of a million moves, a thousand save and open cycles, a hundred
// exports of each kind and ten thousand colour changes. Nothing is lost and memory stays
// flat. (Under AddressSanitizer freed memory sits in quarantine, so there LeakSanitizer
// does the memory check at exit instead.)
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <cstdio>
#include <fstream>
#include <random>

#include "app/ids.h"
#include "app_test_support.h"
#include "files/project_file.h"
#include "test_support.h"

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMeasureMemory = false;
#else
constexpr bool kMeasureMemory = true;
#endif

namespace karvo {
namespace {

using test::InFreshFolder;
using test::StartedWindow;

using test::ResidentKb;

// Resident memory may grow by this much at most between the warm-up and the end.
constexpr long kFlatKb = 8 * 1024;

void ExpectFlat(long before, const char* what) {
    const long after = ResidentKb();
    std::printf("%s: resident memory %ld kB after warm-up, %ld kB at the end\n", what, before,
                after);
    if (!kMeasureMemory) return;
    EXPECT_LT(after - before, kFlatKb) << what << ": from " << before << " kB";
}

TEST(Load, AStrokeOfAMillionMoves) {
    InFreshFolder folder;
    StartedWindow s;
    QWidget* canvas = s.window->canvas();
    long before = 0;
    constexpr int kMoves = 1000000;
    for (int i = 0; i < kMoves; ++i) {
        const QPointF at((i * 7) % 640, (i * 13) % 16000);
        QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        if (i % 10000 == 9999) QApplication::processEvents();
        if (i == 100000) before = ResidentKb();
    }
    ExpectFlat(before, "stroke");
    // Every move raised the Cell under it one Step: 1,000,000 Steps over the Cells visited.
    long steps = 0;
    for (int y = 0; y < kVisibleRows; ++y)
        for (int x = 0; x < kVisibleColumns; ++x) steps += s.window->state().picture.at(x, y).step;
    long expected = 0;
    std::vector<int> hits(kVisibleColumns * kVisibleRows, 0);
    for (int i = 0; i < kMoves; ++i)
        ++hits[static_cast<std::size_t>(((i * 13) % 16000) / 16 * 80 + ((i * 7) % 640) / 8)];
    for (int h : hits) expected += std::min(h, 11);
    EXPECT_EQ(steps, expected);
}

TEST(Load, AThousandSaveAndOpenCyclesKeepEveryByte) {
    InFreshFolder folder;
    StartedWindow s;
    std::mt19937 random(5);
    long before = 0;
    auto picture = std::make_unique<Picture>();
    for (int cycle = 0; cycle < 1000; ++cycle) {
        for (Cell& c : picture->cells()) {
            c = {static_cast<std::int32_t>(random() % 12),
                 static_cast<std::int32_t>(kPalette[random() % 16]),
                 static_cast<std::int32_t>(random()), 0,
                 static_cast<std::int32_t>(kPalette[random() % 16])};
        }
        // "open" tells a project by its first Cell: one the program could have written.
        picture->at(0, 0).colourB = static_cast<std::int32_t>(kPalette[cycle % 16]);
        ASSERT_TRUE(SaveProject("in.ast", *picture));
        s.choose(kMenuOpen, "in.ast");
        s.choose(kMenuSave, "out");
        ASSERT_EQ(test::ReadBytes("out.ast"), EncodeProject(*picture)) << "cycle " << cycle;
        if (cycle == 50) before = ResidentKb();
    }
    EXPECT_TRUE(s.log->messages.isEmpty());
    ExpectFlat(before, "save and open");
}

TEST(Load, AHundredExportsOfEachKindAreAllTheSame) {
    InFreshFolder folder;
    StartedWindow s;
    for (int i = 0; i < 400; ++i) {
        s.window->route(Event{EventKind::Control, kCanvasId, EventType::LeftPressed, (i * 37) % 640,
                              (i * 331) % 16000});
    }
    s.choose(kMenuExportAnsi, "first");
    s.choose(kMenuExportPng, "first");
    const auto ansi = test::ReadBytes("first.ans");
    const auto png = test::ReadBytes("first.png");
    long before = 0;
    for (int i = 0; i < 100; ++i) {
        s.choose(kMenuExportAnsi, "again");
        s.choose(kMenuExportPng, "again");
        ASSERT_EQ(test::ReadBytes("again.ans"), ansi) << i;
        ASSERT_EQ(test::ReadBytes("again.png"), png) << i;
        if (i == 10) before = ResidentKb();
    }
    EXPECT_TRUE(s.log->messages.isEmpty());
    ExpectFlat(before, "exports");
}

TEST(Load, TenThousandColourChangesEachShowInTheStripAndStayFlat) {
    InFreshFolder folder;
    StartedWindow s;
    // Where the strip shows each Ramp colour in its top row: solid A, B and C at Steps 0, 4
    // and 8, and D in the first pixel of Step 11.
    constexpr int kShownAt[4] = {0, 32, 64, 88};
    long before = 0;
    int stale = 0;  // changes after which the strip did not show the new colour
    for (int i = 0; i < 10000; ++i) {
        QComboBox* selector = s.window->colourSelector(i % 4);
        const int item = (selector->currentIndex() + 1) % 16;
        selector->setCurrentIndex(item);
        stale += s.window->state().stepStrip.pixel(kShownAt[i % 4], 0) !=
                 kPalette[static_cast<std::size_t>(item)];
        if (i == 1000) before = ResidentKb();
    }
    EXPECT_EQ(stale, 0);
    ExpectFlat(before, "colour changes");
}

}  // namespace
}  // namespace karvo
