// The window's figures on Qt's offscreen platform: a stroke of pointer moves sent through
// the Canvas widget, and the peak resident memory with a full picture loaded.
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/main_window.h"
#include "files/project_file.h"
#include "test_support.h"

namespace {}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "karvo-app-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);

    // A full picture of random Steps and Palette colours as the autosave.
    karvo::Picture picture;
    std::mt19937 random(7);
    for (karvo::Cell& c : picture.cells()) {
        auto colour = [&] { return static_cast<std::int32_t>(karvo::kPalette[random() % 16]); };
        c = {static_cast<std::int32_t>(random() % 12), colour(), colour(), colour(), colour()};
    }
    karvo::SaveProject("autosave.ast", picture);

    karvo::MainWindow window(karvo::Layout::Compact);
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
    window.hide();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    return 0;
}
