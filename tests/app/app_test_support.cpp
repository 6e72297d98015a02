/*
 * Helpers for the app tests: windows started with the fake requesters and waited for until shown,
 * events routed as a menu, a key or the autosave timer would deliver them, timers that watch for
 * modal dialogs, and a main that prepares the platform and a private data folder before any test
 * runs. Open, made inside every fake request, counts a request that comes while another is still
 * open and runs the log's one-shot whileOpen hook. main reads the layout argument before the tests
 * run, so every window made afterwards by TestLayout gets it.
 */
#include "app_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <utility>

#include "app/ids.h"
#include "app/picture_keeper.h"
#include "test_support.h"

namespace karvo::test {

std::vector<std::string> NamesButTheLock(const std::filesystem::path& folder) {
    std::vector<std::string> names = NamesIn(folder);
    // std::erase drops every entry equal to the lock's name and keeps the order of the rest.
    std::erase(names, "autosave.ast.lock");
    return names;
}

std::vector<std::filesystem::path> RescueCopies() {
    std::vector<std::filesystem::path> copies;
    const std::filesystem::path folder = PictureKeeper::RescueFolder();
    std::error_code error;
    // With the error_code overload, a missing or unreadable folder gives no copies rather than an
    // exception.
    if (!std::filesystem::is_directory(folder, error)) return copies;
    for (const std::string& name : NamesIn(folder)) copies.push_back(folder / name);
    return copies;
}

namespace {
// Written only by main, before RUN_ALL_TESTS.
Layout gLayout = Layout::Compact;
// How long a window may take to show or become active on a loaded machine.
constexpr int kWindowWaitMs = 60000;
}  // namespace

Layout TestLayout() {
    return gLayout;
}

StartedWindow::StartedWindow() : StartedWindow(TestLayout()) {}

StartedWindow::StartedWindow(Layout layout)
    : window(std::make_unique<MainWindow>(layout, std::make_unique<FakeRequesters>(log))) {
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get(), kWindowWaitMs));
}

// log is declared before window, so the moved log is in place when the window's FakeRequesters
// takes its share of it.
StartedWindow::StartedWindow(std::shared_ptr<FakeRequesters::Log> prepared)
    : log(std::move(prepared)),
      window(std::make_unique<MainWindow>(TestLayout(), std::make_unique<FakeRequesters>(log))) {
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get(), kWindowWaitMs));
}

FakeRequesters::Open::Open(Log& log) {
    // depth is static, shared by every FakeRequesters, so a request nested in any other one counts
    // as an overlap. The hook is taken out before it runs, so a request it opens itself does not
    // run it again.
    if (depth++ > 0) ++log.overlaps;
    if (std::function<void()> hook = std::exchange(log.whileOpen, nullptr)) hook();
}

MainWindow* TheOnlyWindow() {
    MainWindow* found = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* w = dynamic_cast<MainWindow*>(top)) {
            // A second MainWindow makes the answer null, not either of them.
            if (found) return nullptr;
            found = w;
        }
    }
    return found;
}

void Tick(MainWindow& w) {
    w.route(Event{EventKind::Timer, kAutosaveTimerId});
}

int Paint(MainWindow& w, int cx, int cy) {
    // The extra pixel puts the click inside the tile: Cell (1, 1) with 8 x 16 tiles is clicked at
    // (9, 17).
    QTest::mouseClick(w.canvas(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(cx * kTileWidth + 1, cy * kTileHeight + 1));
    return w.state().picture.at(cx, cy).step;
}

std::unique_ptr<QTimer> WhenModalShows(std::function<bool(QWidget*)> is,
                                       std::function<void(QWidget*)> act) {
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    QTimer* self = timer.get();
    // The lambda holds a raw pointer; the returned unique_ptr owns the timer, and destroying it
    // ends the watch.
    QObject::connect(self, &QTimer::timeout, [self, is = std::move(is), act = std::move(act)] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible() || !is(dialog)) return;
        // Stopped before act, so an event loop that act itself turns cannot run act a second time.
        self->stop();
        act(dialog);
    });
    timer->start();
    return timer;
}

std::unique_ptr<QTimer> CloseModalsAtLast() {
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(60000);
    QObject::connect(timer.get(), &QTimer::timeout, [] {
        if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
    });
    timer->start();
    return timer;
}

void StartedWindow::choose(int item, const QString& answer) {
    // Queued before routing, so the requester the menu item opens finds the answer waiting.
    log->answers.push_back(answer);
    window->route(MenuEvent(*window, item));
}

Event MenuEvent(const MainWindow& w, int item) {
    return CommandEvent(w.commands().menuItem(item));
}

Event KeyEvent(const MainWindow& w, std::string_view name) {
    return CommandEvent(w.commands().named(name));
}

Activated::Activated() {
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get(), kWindowWaitMs));
}

void Key(MainWindow& w, QWidget* focus, const QKeySequence& keys) {
    // The focus is set first so that the typed keys reach that widget.
    focus->setFocus();
    QTest::keySequence(&w, keys);
}

namespace {

int ThreadCount() {
    std::error_code error;
    int count = 0;
    // One entry per thread of this process; where the folder cannot be read the count is 0, and
    // main stops waiting at once.
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        ++count;
    }
    return count;
}

}  // namespace

}  // namespace karvo::test

int main(int argc, char** argv) {
    // Set before QApplication is made, which is when the platform is chosen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);  // takes out gtest's own arguments
    // Only the layout flags are left here; any other argument ends the run with status 2.
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--layout=wide") {
            karvo::test::gLayout = karvo::Layout::Wide;
        } else if (a != "--layout=compact") {
            std::fprintf(stderr, "unknown argument %s (--layout=compact or --layout=wide)\n",
                         argv[i]);
            return 2;
        }
    }
    // Rescue copies go to the user's data folder: here one of the run's own.
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() /
        ("karvo-app-data-" + std::to_string(QCoreApplication::applicationPid()));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data.string()));
    qputenv("LOCALAPPDATA", QByteArray::fromStdString(data.string()));  // Windows's
    QApplication app(argc, argv);
    QApplication::setApplicationName("karvo");  // as the program names itself
    const int status = RUN_ALL_TESTS();
    std::error_code ignored;
    // Removed after the tests, errors ignored so cleanup never changes the status.
    std::filesystem::remove_all(data, ignored);
    // Qt's pool threads (large image conversions) would otherwise still be ending while
    // LeakSanitizer stops every thread at exit, which can crash its tracer: they are let go
    // now, and the exit waits until they are gone.
    QThreadPool::globalInstance()->waitForDone();
    // Waits at most 6000 x 10 ms, a minute, for every thread but the main one to end.
    for (int i = 0; i < 6000 && karvo::test::ThreadCount() > 1; ++i) QThread::msleep(10);
    return status;
}
