// What the window does differently on Windows: the end of the session keeps the picture as
// SIGTERM does on Linux, and a FILE reaches the window of its folder over a named pipe.
// Wine cannot end a session: the messages are handed to the loop's native filters as Windows
// sends them to a top-level window.
#include <gtest/gtest.h>
#include <windows.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <thread>

#include "app/file_handoff.h"
#include "app/signals.h"
#include "app_test_support.h"
#include "files/project_file.h"
#include "test_support.h"

namespace karvo {
namespace {

namespace fs = std::filesystem;

TEST(Windows, TheEndOfTheSessionKeepsThePicture) {
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        bool ends;
    };
    const Case cases[] = {
        {"the question before the end", WM_QUERYENDSESSION, 0, true},
        {"the end itself", WM_ENDSESSION, TRUE, true},
        {"an end called off", WM_ENDSESSION, FALSE, false},
    };
    for (const Case& c : cases) {
        test::InFreshFolder folder;
        test::StartedWindow s;
        MainWindow& w = *s.window;
        ASSERT_EQ(test::Paint(w), 1) << c.what;
        const CloseOnSignals closeOnEnd([&w] { w.endBySignal(); });
        MSG msg{};
        msg.message = c.message;
        msg.wParam = c.wParam;
        qintptr result = 0;
        const bool taken = QAbstractEventDispatcher::instance()->filterNativeEvent(
            "windows-generic-MSG", &msg, &result);
        EXPECT_EQ(taken, c.ends) << c.what;
        EXPECT_EQ(w.finished(), c.ends) << c.what;
        if (c.ends) {
            EXPECT_EQ(test::ReadBytes("autosave.ast"), EncodeProject(w.state().picture)) << c.what;
            EXPECT_FALSE(fs::exists("autosave.ast.lock")) << c.what;
            if (c.message == WM_QUERYENDSESSION) EXPECT_EQ(result, TRUE) << c.what;  // may end
            EXPECT_TRUE(s.log->messages.isEmpty()) << c.what;  // nobody is there to answer
        } else {
            EXPECT_FALSE(fs::exists("autosave.ast")) << c.what;
        }
        // The end stopped the loop; a run of the application's own clears that.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QApplication::exec();
    }
}

// HandOff from a start of its own (a thread here), while the loop serves the pipe.
HandOffOutcome HandOffWhileServing(const std::string& path) {
    HandOffOutcome outcome;
    std::atomic<bool> done = false;
    std::thread start([&] {
        outcome = HandOff(path);
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 60000));
    start.join();
    return outcome;
}

TEST(Windows, AFileReachesTheWindowOfItsFolderOverThePipe) {
    test::InFreshFolder outer;
    // A name beyond any code page: the pipe and the path are UTF-16 and UTF-8 all the way.
    const fs::path folder = outer.path() / fs::path(u8"Bilder \u00e4 \u4e2d");
    fs::create_directory(folder);
    test::InFreshFolder inside(folder);
    const std::u8string expected = (fs::current_path() / u8"b \u00e4.ast").u8string();
    {
        const HandOffOutcome none = HandOff("b.ast");
        EXPECT_FALSE(none.taken);
        EXPECT_EQ(none.why, "nothing answers at its pipe");
    }
    std::vector<std::string> opened;
    bool takes = true;
    HandoffServer server({true, [&] { return takes; },
                          [&](const std::string& path) {
                              opened.push_back(path);
                              return true;
                          }});
    ASSERT_TRUE(server.listening());
    EXPECT_TRUE(HandoffSocketName().startsWith("\\\\.\\pipe\\karvo-"));
    const HandOffOutcome handed =
        HandOffWhileServing(reinterpret_cast<const char*>(u8"b \u00e4.ast"));
    EXPECT_TRUE(handed.taken) << handed.why;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.empty(); }, 60000));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::string(expected.begin(), expected.end()));
    // A second start finds the next instance of the pipe waiting.
    const HandOffOutcome again = HandOffWhileServing("c.ast");
    EXPECT_TRUE(again.taken) << again.why;
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.size() == 2; }, 60000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.connections() == 0; }, 60000));
}

}  // namespace
}  // namespace karvo
