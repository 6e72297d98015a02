// The resident memory a reference image takes in the window, on Qt's offscreen platform: the
// real window, the image read through the menu item as the user opens it, then the view
// repainted over it at each opacity and zoom; then the same file opened over it. One image a
// process, so that nothing read before is counted. Usage: reference_memory IMAGE
#include <QApplication>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "app/ids.h"
#include "app/main_window.h"
#include "files/image_file.h"
#include "test_support.h"

namespace {

constexpr const char* kScreen =
    R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1280, "height": 1024,)"
    R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";

class Answering : public karvo::Requesters {
  public:
    explicit Answering(QString path) : path_(std::move(path)) {}
    QString openFile(const karvo::FileRequest&) override { return path_; }
    QString saveFile(const karvo::FileRequest&) override { return {}; }
    // Only a failure to read the image says anything here.
    void message(const QString&, const QString& text) override {
        std::fprintf(stderr, "reference_memory: %s\n", qPrintable(text));
        failed = true;
    }
    bool failed = false;
    bool confirmReplace(const QString&) override { return false; }

  private:
    QString path_;
};

// The high-water mark brought down to what is resident now; false where the kernel refuses.
bool ResetPeak() {
    std::ofstream refs("/proc/self/clear_refs");
    refs << "5";
    refs.flush();
    return static_cast<bool>(refs);
}

void Route(karvo::MainWindow& window, const char* command) {
    window.route(karvo::CommandEvent(window.commands().named(command)));
    QCoreApplication::processEvents();
}

// Every opacity at 1:1, then zoomed in and out: each repaint draws the image in view.
void PaintEveryWay(karvo::MainWindow& window) {
    QWidget* canvas = window.canvas();
    for (int i = 0; i < 3; ++i) {
        canvas->repaint();
        Route(window, "reference opacity");
    }
    for (const char* zoom : {"zoom in", "zoom in", "zoom 1:1", "zoom out", "zoom out"}) {
        Route(window, zoom);
        canvas->repaint();
    }
    Route(window, "zoom 1:1");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: reference_memory IMAGE\n");
        return 2;
    }
    const std::filesystem::path image = std::filesystem::absolute(argv[1]);
    karvo::ImageFile header;
    if (const std::string why = header.open(image.string()); !why.empty()) {
        std::fprintf(stderr, "reference_memory: %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    const double decodedMb = 4.0 * header.width() * header.height() / 1e6;

    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("karvo-reference-memory-" + std::to_string(QCoreApplication::applicationPid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    std::ofstream("screen.json") << kScreen;
    qputenv("QT_QPA_PLATFORM",
            "offscreen:configfile=" + QByteArray::fromStdString((dir / "screen.json").string()));
    int status = 0;
    {
        QApplication app(argc, argv);
        auto requesters = std::make_unique<Answering>(QString::fromStdString(image.string()));
        const Answering& answers = *requesters;
        auto window =
            std::make_unique<karvo::MainWindow>(karvo::Layout::Compact, std::move(requesters));
        window->show();
        app.processEvents();
        window->canvas()->repaint();
        app.processEvents();

        if (!ResetPeak()) {
            std::fprintf(stderr, "reference_memory: /proc/self/clear_refs refused\n");
            status = 1;
        }
        const long before = karvo::test::ResidentKb(false);
        window->route(karvo::CommandEvent(window->commands().menuItem(karvo::kMenuReferenceImage)));
        const long readPeak = karvo::test::ResidentKb(true);
        if (answers.failed) {
            window.reset();
            std::filesystem::current_path("/");
            std::filesystem::remove_all(dir);
            return 1;
        }
        app.processEvents();
        PaintEveryWay(*window);
        const long peak = karvo::test::ResidentKb(true);
        const long held = karvo::test::ResidentKb(false);
        const double peakMb = (peak - before) * 1024 / 1e6;
        const double limitMb = 1.2 * decodedMb;
        std::printf(
            "%s, %d x %d (%.0f MB at 8 bits a channel): resident before %.0f MB; peak +%.0f MB "
            "(read +%.0f MB), held after the repaints +%.0f MB; %.2f x (target <= 1.2 x, %.0f MB) "
            "%s\n",
            image.filename().c_str(), header.width(), header.height(), decodedMb,
            before * 1024 / 1e6, peakMb, (readPeak - before) * 1024 / 1e6,
            (held - before) * 1024 / 1e6, peakMb / decodedMb, limitMb,
            peakMb <= limitMb ? "met" : "MISSED");
        // The same file opened over the image: the old one stays until the new one is read.
        ResetPeak();
        const long loaded = karvo::test::ResidentKb(false);
        window->route(karvo::CommandEvent(window->commands().menuItem(karvo::kMenuReferenceImage)));
        app.processEvents();
        std::printf("  opened again over it: peak +%.0f MB, held after it %+.0f MB\n",
                    (karvo::test::ResidentKb(true) - loaded) * 1024 / 1e6,
                    (karvo::test::ResidentKb(false) - loaded) * 1024 / 1e6);
        window.reset();
    }
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    return status;
}
