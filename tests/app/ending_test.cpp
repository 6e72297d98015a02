// The ends of the program and the folder's lock, where a study found pictures lost: a
// signal while a dialog is open, locks that are not locks, and a folder that cannot be locked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "app/ids.h"
#include "app_test_support.h"
#include "files/ansi_export.h"
#include "files/project_file.h"
#include "model/palette.h"
#include "test_support.h"

namespace karvo {
namespace {

namespace fs = std::filesystem;
using test::InFreshFolder;
using test::StartedWindow;

// A signal while a real modal dialog runs its own loop: the program ends at once, with the
// stroke in autosave.ast, instead of waiting for the dialog to be closed.
// The signal comes once the dialog that `is` accepts has shown.
void SignalWhile(const std::function<void(MainWindow&)>& openDialog,
                 const std::function<bool(QWidget*)>& is) {
    InFreshFolder folder;
    MainWindow w(test::TestLayout());  // the desktop's own dialogs
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_EQ(test::Paint(w), 1);
    bool dialogWasOpen = false, endedAtOnce = false;
    const auto signal = test::WhenModalShows(is, [&](QWidget*) {
        dialogWasOpen = true;
        w.endBySignal();
        // Kept and finished before the dialog's loop has even returned.
        endedAtOnce = w.finished() && fs::exists("autosave.ast") &&
                      test::ReadBytes("autosave.ast") == EncodeProject(w.state().picture);
    });
    // Should the signal not end it, the dialog is closed at last so the test ends.
    const auto bound = test::CloseModalsAtLast();
    openDialog(w);
    EXPECT_TRUE(dialogWasOpen);
    EXPECT_TRUE(endedAtOnce);
    EXPECT_TRUE(w.finished());
    EXPECT_EQ(test::ReadBytes("autosave.ast"), EncodeProject(w.state().picture));
    EXPECT_EQ(w.state().picture.at(1, 1).step, 1);
    EXPECT_FALSE(fs::exists("autosave.ast.lock"));  // the folder is free again
    // The end stopped every event loop; a run of the application's own clears that for the
    // tests after this one.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QApplication::exec();
}

bool IsBox(QWidget* dialog) {
    return qobject_cast<QMessageBox*>(dialog) != nullptr;
}

bool IsRequester(QWidget* dialog) {
    return qobject_cast<QFileDialog*>(dialog) != nullptr;
}

TEST(Ending, ASignalDoesNotWaitBehindTheAboutBox) {
    SignalWhile([](MainWindow& w) { w.route(test::MenuEvent(w, kMenuAbout)); }, IsBox);
}

TEST(Ending, ASignalDoesNotWaitBehindARequester) {
    SignalWhile([](MainWindow& w) { w.route(test::MenuEvent(w, kMenuOpen)); }, IsRequester);
}

TEST(Ending, ASignalDoesNotWaitBehindTheQuestionBeforeAReplace) {
    SignalWhile(
        [](MainWindow& w) {
            test::WriteBytes("sky.ast", {1});
            // The save requester is answered by typing the name and Return, once it takes keys.
            const auto answer = test::WhenModalShows(
                [](QWidget* dialog) { return IsRequester(dialog) && dialog->focusWidget(); },
                [](QWidget* dialog) {
                    QTest::keyClicks(dialog->focusWidget(), "sky.ast");
                    QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
                });
            w.route(test::MenuEvent(w, kMenuSave));
            EXPECT_EQ(test::ReadBytes("sky.ast"), std::vector<std::uint8_t>{1});  // not replaced
        },
        [](QWidget* dialog) {
            return IsBox(dialog) &&
                   static_cast<QMessageBox*>(dialog)->text().contains("already exists");
        });
}

// A lock that names no live process is taken over; a folder in its place is said as such,
// and the window goes on without a lock.
TEST(Ending, LocksThatAreNotLocks) {
    {
        InFreshFolder folder;
        test::WriteBytes("autosave.ast.lock", {});
        StartedWindow s;
        EXPECT_FALSE(s.window->refused());
        EXPECT_TRUE(s.log->messages.isEmpty()) << s.log->messages.join("|").toStdString();
        const auto lock = test::ReadBytes("autosave.ast.lock");
        EXPECT_EQ(std::string(lock.begin(), lock.end()).rfind(std::to_string(getpid()) + "\n", 0),
                  0u);  // the lock is this process's now
    }
    InFreshFolder folder;
    fs::create_directory("autosave.ast.lock");
    StartedWindow s;
    EXPECT_FALSE(s.window->refused());
    ASSERT_EQ(s.log->messages.size(), 1);
    EXPECT_EQ(s.log->messages[0],
              QString("this folder could not be locked: %1 is a folder; a second window here "
                      "will not be kept out")
                  .arg(QString::fromStdString((folder.path() / "autosave.ast.lock").string())));
    EXPECT_TRUE(fs::is_directory("autosave.ast.lock"));
}

// Without a lock, another window may write autosave.ast meanwhile: its picture is never
// written over; this window's goes to a rescue copy, and the window says where.
TEST(Ending, AnUnlockedFolderNeverWritesOverAnotherWindowsAutosave) {
    InFreshFolder folder;
    fs::create_directory("autosave.ast.lock");
    StartedWindow s;
    MainWindow& w = *s.window;
    ASSERT_EQ(test::Paint(w), 1);
    test::Tick(w);  // not changed since: written
    EXPECT_EQ(test::ReadBytes("autosave.ast"), EncodeProject(w.state().picture));
    const auto other = test::PictureB();
    ASSERT_TRUE(SaveProject("autosave.ast", *other));  // the other window's autosave
    test::Tick(w);
    EXPECT_EQ(test::ReadBytes("autosave.ast"), EncodeProject(*other));
    ASSERT_EQ(s.log->messages.size(), 2);
    EXPECT_TRUE(s.log->messages[1].contains("has changed on disk"))
        << s.log->messages[1].toStdString();
    const std::vector<std::string> rescued = test::NamesIn(PictureKeeper::RescueFolder());
    ASSERT_FALSE(rescued.empty());
    const fs::path copy = fs::path(PictureKeeper::RescueFolder()) / rescued.back();
    EXPECT_TRUE(s.log->messages[1].contains(QString::fromStdString(copy.string())));
    EXPECT_EQ(test::ReadBytes(copy), EncodeProject(w.state().picture));
    EXPECT_TRUE(w.close());  // the end writes the rescue copy too
    EXPECT_EQ(test::ReadBytes("autosave.ast"), EncodeProject(*other));
    fs::remove(copy);
}

TEST(Ending, AFullDiskWhereNoLockCanBeMadeIsSaidOnce) {
    test::SmallDisk disk(64);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
    disk.fill(0);
    InFreshFolder folder(disk.path());
    StartedWindow s;
    EXPECT_FALSE(s.window->refused());
    ASSERT_GE(s.log->messages.size(), 1);
    EXPECT_EQ(s.log->messages[0],
              "this folder could not be locked: No space left on device; a "
              "second window here will not be kept out");
    EXPECT_EQ(test::NamesIn(disk.path()), std::vector<std::string>{"filler"});
}

// The window's writers: a partly full disk says so, and an export never writes through a link
// into a project.
TEST(Ending, WritersSayNoSpaceAndNeverWriteThroughALinkIntoAProject) {
    InFreshFolder folder;
    ASSERT_TRUE(SaveProject("keep.ast", *test::PictureB()));
    const auto keep = test::ReadBytes("keep.ast");
    fs::create_symlink("keep.ast", "out.ans");
    StartedWindow s;
    ASSERT_EQ(test::Paint(*s.window), 1);
    s.choose(kMenuExportAnsi, "out");
    ASSERT_EQ(s.log->messages.size(), 1);
    EXPECT_TRUE(s.log->messages[0].contains("leads to")) << s.log->messages[0].toStdString();
    EXPECT_TRUE(s.log->replaceQuestions.isEmpty());
    EXPECT_EQ(test::ReadBytes("keep.ast"), keep);

    test::SmallDisk disk(2048);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
    disk.fill(300 * 1024);  // room for part of a project file
    s.choose(kMenuSave, QString::fromStdString((disk.path() / "pic").string()));
    ASSERT_EQ(s.log->messages.size(), 2);
    EXPECT_TRUE(s.log->messages[1].endsWith(": No space left on device"))
        << s.log->messages[1].toStdString();
    EXPECT_EQ(test::NamesIn(disk.path()), std::vector<std::string>{"filler"});
}

// The window's export never writes over a project, told by what the file holds whatever its
// name and however it is reached (a copy, a second name, a link), nor through a loop of links;
// each is one message, nothing is asked, and nothing is written. An empty file is no project.
TEST(Ending, TheExportNeverWritesOverAProjectOrALoopOfLinks) {
    InFreshFolder folder;
    ASSERT_TRUE(SaveProject("keep.ast", *test::PictureA()));
    const auto keep = test::ReadBytes("keep.ast");
    fs::copy_file("keep.ast", "copy.ans");
    fs::copy_file("keep.ast", "copy.png");
    fs::copy_file("keep.ast", "keep.bak");
    ASSERT_EQ(::link("keep.ast", "second.ans"), 0);
    fs::create_symlink("keep.bak", "via.ans");
    fs::create_symlink("loop.ans", "loop.ans");
    test::WriteBytes("empty.ans", {});
    StartedWindow s;
    ASSERT_EQ(test::Paint(*s.window), 1);
    struct Case {
        int item;
        const char* answer;
        const char* file;  // what must stay as it is
    };
    const Case cases[] = {
        {kMenuExportAnsi, "copy", "copy.ans"},
        {kMenuExportPng, "copy", "copy.png"},
        {kMenuExportAnsi, "second", "keep.ast"},
        {kMenuExportAnsi, "via", "keep.bak"},
    };
    for (const Case& c : cases) {
        s.log->messages.clear();
        s.choose(c.item, c.answer);
        ASSERT_EQ(s.log->messages.size(), 1) << c.answer;
        EXPECT_TRUE(s.log->messages[0].contains("project")) << s.log->messages[0].toStdString();
        EXPECT_TRUE(s.log->replaceQuestions.isEmpty()) << c.answer;
        EXPECT_EQ(test::ReadBytes(c.file), keep) << c.answer;
    }
    s.log->messages.clear();
    s.choose(kMenuExportAnsi, "loop");
    ASSERT_EQ(s.log->messages.size(), 1);
    EXPECT_TRUE(s.log->messages[0].contains("loop.ans")) << s.log->messages[0].toStdString();
    EXPECT_TRUE(fs::is_symlink("loop.ans"));
    EXPECT_TRUE(s.log->replaceQuestions.isEmpty());

    s.log->messages.clear();
    s.choose(kMenuExportAnsi, "empty");
    EXPECT_TRUE(s.log->messages.isEmpty()) << s.log->messages.join("\n").toStdString();
    EXPECT_EQ(s.log->replaceQuestions, QStringList{"empty.ans"});
    EXPECT_EQ(test::ReadBytes("empty.ans"), EncodeAnsi(s.window->state().picture, kPalette));
    EXPECT_EQ(test::NamesButTheLock(folder.path()),
              (std::vector<std::string>{"copy.ans", "copy.png", "empty.ans", "keep.ast", "keep.bak",
                                        "loop.ans", "second.ans", "via.ans"}));
}

}  // namespace
}  // namespace karvo
