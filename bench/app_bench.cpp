// The window's figures on Qt's offscreen platform: a stroke of pointer moves sent through
// the Canvas widget, the peak resident memory with a full picture loaded, the drag of a
// floating block, and the repaint of the whole view zoomed and with a reference image over it.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>

#include "app/canvas_tools.h"
#include "app/ids.h"
#include "app/main_window.h"
#include "files/project_file.h"
#include "test_support.h"

namespace {

// The offscreen platform's screen, as large as the one `make bench` gives Xvfb, so that the
// window and its view have the size they have on such a desktop.
constexpr const char* kScreen =
    R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1280, "height": 1024,)"
    R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";

// Answers the reference image's requester with one file, and says what a message says.
class Answering : public karvo::Requesters {
  public:
    explicit Answering(QString path) : path_(std::move(path)) {}
    QString openFile(const karvo::FileRequest&) override { return path_; }
    QString saveFile(const karvo::FileRequest&) override { return {}; }
    void message(const QString&, const QString& text) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    bool confirmReplace(const QString&) override { return false; }

  private:
    QString path_;
};

void Zoom(karvo::MainWindow& window, int direction) {
    const char* key = direction == 0 ? "zoom 1:1" : direction > 0 ? "zoom in" : "zoom out";
    window.route(karvo::CommandEvent(window.commands().named(key)));
    // The scroll area shows or hides its horizontal bar in a later turn of Qt's loop.
    QCoreApplication::processEvents();
}

// The whole view painted at once, as after a scroll by a page: the Canvas view's part of the
// scroll area's viewport, which Qt clips the repaint to. The first repaint may draw Canvas
// rows still waiting to be drawn; the median of those after it is what a repaint costs.
struct Repaint {
    double firstMs;
    double medianMs;
    QSize painted;  // of the last paint event
};
struct PaintedSize : QObject {
    QSize size;
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            size = static_cast<QPaintEvent*>(e)->rect().size();
            ++paints;
        }
        return false;
    }
};
Repaint RepaintOfTheView(karvo::MainWindow& window) {
    QWidget* canvas = window.canvas();
    PaintedSize painted;
    canvas->installEventFilter(&painted);
    QElapsedTimer clock;
    clock.start();
    canvas->repaint();
    const double first = clock.nsecsElapsed() / 1e6;
    std::vector<double> ms;
    for (int i = 0; i < 41; ++i) {
        clock.restart();
        canvas->repaint();
        ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    canvas->removeEventFilter(&painted);
    std::nth_element(ms.begin(), ms.begin() + 20, ms.end());
    return {first, ms[20], painted.size};
}

void ReportRepaint(const char* what, const Repaint& r) {
    std::printf(
        "repaint of the whole view %s, %d x %d pixels: %.2f ms (first %.2f ms) (target <= 8) %s\n",
        what, r.painted.width(), r.painted.height(), r.medianMs, r.firstMs,
        r.medianMs <= 8 ? "met" : "MISSED");
}

// A stroke of pointer moves over the part of the Canvas in view, so that every Cell it changes
// is repainted; events a second.
double StrokeRate(QApplication& app, QWidget* canvas, int moves) {
    const QRect shown = canvas->visibleRegion().boundingRect();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < moves; ++i) {
        const QPointF at(shown.left() + (i * 7) % shown.width(),
                         shown.top() + (i * 13) % shown.height());
        QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        if (i % 1000 == 999) app.processEvents();  // let the repaints happen as they would
    }
    app.processEvents();
    return moves / (clock.nsecsElapsed() / 1e9);
}

void SendMouse(QWidget* canvas, QEvent::Type type, karvo::CellPos cell, Qt::MouseButton button,
               Qt::MouseButtons held) {
    const QPointF at(8 * cell.x + 3, 16 * cell.y + 5);
    QMouseEvent event(type, at, canvas->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(canvas, &event);
}

// A block of 80 x 200 Cells lifted with the select tool and dragged a Cell at a time, each
// move followed by the turn of Qt's loop that repaints what it uncovered and covered; moves a
// second, and the paint events the Canvas had. The block is laid at the end, as the user's
// release and Enter would.
std::pair<double, int> FloatingDragRate(karvo::MainWindow& window, int moves) {
    QWidget* canvas = window.canvas();
    PaintedSize painted;
    window.scrollArea()->verticalScrollBar()->setValue(0);
    const int paintingTool = window.toolSelector()->currentIndex();
    window.route(karvo::CommandEvent(window.commands().named("tool select")));
    SendMouse(canvas, QEvent::MouseButtonPress, {0, 0}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(canvas, QEvent::MouseMove, {79, 199}, Qt::NoButton, Qt::LeftButton);
    SendMouse(canvas, QEvent::MouseButtonRelease, {79, 199}, Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();
    // The press inside the selection lifts it; the pointer then walks a loop around it.
    const karvo::CellPos grip{40, 20};
    SendMouse(canvas, QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
    QCoreApplication::processEvents();
    canvas->installEventFilter(&painted);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < moves; ++i) {
        const int phase = i % 40;  // 10 right, 10 down, 10 left, 10 up
        const int dx = phase < 10 ? phase : phase < 20 ? 10 : phase < 30 ? 30 - phase : 0;
        const int dy = phase < 10 ? 0 : phase < 20 ? phase - 10 : phase < 30 ? 10 : 40 - phase;
        SendMouse(canvas, QEvent::MouseMove, {grip.x + dx, grip.y + dy}, Qt::NoButton,
                  Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    canvas->removeEventFilter(&painted);
    SendMouse(canvas, QEvent::MouseButtonRelease, grip, Qt::LeftButton, Qt::NoButton);
    window.route(karvo::CommandEvent(window.commands().named("enter")));
    // Back to the tool the strokes before and after paint with.
    const std::string_view tool = karvo::Tools()[static_cast<std::size_t>(paintingTool)].name;
    window.route(karvo::CommandEvent(window.commands().named("tool " + std::string(tool))));
    QCoreApplication::processEvents();
    return {moves / seconds, painted.paints};
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "karvo-app-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    std::ofstream("screen.json") << kScreen;
    qputenv("QT_QPA_PLATFORM",
            "offscreen:configfile=" + QByteArray::fromStdString((dir / "screen.json").string()));
    QApplication app(argc, argv);

    // A full picture of random Steps and Palette colours as the autosave.
    karvo::Picture picture;
    std::mt19937 random(7);
    for (karvo::Cell& c : picture.cells()) {
        auto colour = [&] { return static_cast<std::int32_t>(karvo::kPalette[random() % 16]); };
        c = {static_cast<std::int32_t>(random() % 12), colour(), colour(), colour(), colour()};
    }
    karvo::SaveProject("autosave.ast", picture);

    // On the heap, so that it ends (and lets go of its lock) before its folder is removed.
    auto owned = std::make_unique<karvo::MainWindow>(karvo::Layout::Compact,
                                                     std::make_unique<Answering>("trace.png"));
    karvo::MainWindow& window = *owned;
    window.show();
    app.processEvents();

    constexpr int kMoves = 100000;
    QWidget* canvas = window.canvas();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kMoves; ++i) {
        const QPointF at((i * 7) % 640, (i * 13) % 16000);
        QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        if (i % 1000 == 999) app.processEvents();  // let the repaints happen as they would
    }
    app.processEvents();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double rate = kMoves / seconds;
    std::printf(
        "stroke of %d pointer moves through the Canvas: %.0f events/s (target >= 10000) %s\n",
        kMoves, rate, rate >= 10000 ? "met" : "MISSED");
    const long peakMb = karvo::test::ResidentKb(true) / 1024;
    std::printf("peak resident memory, full picture loaded: %ld MB (target <= 150) %s\n", peakMb,
                peakMb <= 150 ? "met" : "MISSED");

    constexpr int kDragMoves = 2000;
    const auto [dragRate, dragPaints] = FloatingDragRate(window, kDragMoves);
    std::printf(
        "drag of a floating block of 80 x 200 Cells, %d moves, %d repaints of the Canvas: %.0f "
        "moves/s (target >= 200) %s\n",
        kDragMoves, dragPaints, dragRate, dragRate >= 200 ? "met" : "MISSED");

    {
        // A picture to trace as large as the Canvas, with a pattern no repaint can skip.
        QImage trace(640, 16000, QImage::Format_RGB32);
        for (int y = 0; y < trace.height(); ++y) {
            for (int x = 0; x < trace.width(); ++x) {
                trace.setPixel(x, y, qRgb(x % 256, y % 256, 128));
            }
        }
        trace.save("trace.png");
    }

    // The view, in the middle of the picture.
    QWidget* viewport = window.scrollArea()->viewport();
    std::printf("the view: %d x %d pixels of the window's scroll area\n", viewport->width(),
                viewport->height());
    ReportRepaint("at 1:1", RepaintOfTheView(window));
    window.scrollArea()->verticalScrollBar()->setValue(8000);
    for (int i = 0; i < 3; ++i) Zoom(window, 1);
    window.scrollArea()->verticalScrollBar()->setValue(
        window.scrollArea()->verticalScrollBar()->maximum() / 2);
    ReportRepaint("at 4x", RepaintOfTheView(window));
    constexpr int kZoomedMoves = 50000;
    const double zoomedRate = StrokeRate(app, canvas, kZoomedMoves);
    std::printf(
        "stroke of %d pointer moves through the Canvas at 4x, in view: %.0f events/s (target >= "
        "10000) "
        "%s\n",
        kZoomedMoves, zoomedRate, zoomedRate >= 10000 ? "met" : "MISSED");
    Zoom(window, 0);
    Zoom(window, -1);
    Zoom(window, -1);
    window.scrollArea()->verticalScrollBar()->setValue(
        window.scrollArea()->verticalScrollBar()->maximum() / 2);
    ReportRepaint("at 1/4", RepaintOfTheView(window));
    Zoom(window, 0);
    window.route(karvo::CommandEvent(window.commands().menuItem(karvo::kMenuReferenceImage)));
    ReportRepaint("at 1:1 with the reference image at 50 %", RepaintOfTheView(window));
    for (int i = 0; i < 3; ++i) Zoom(window, 1);
    ReportRepaint("at 4x with the reference image at 50 %", RepaintOfTheView(window));
    Zoom(window, 0);
    Zoom(window, -1);
    Zoom(window, -1);
    ReportRepaint("at 1/4 with the reference image at 50 %", RepaintOfTheView(window));

    owned.reset();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    return 0;
}
