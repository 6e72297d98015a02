// The autosave while the window runs: a tick behind any dialog, what autosave.ast may have
// become on disk meanwhile (another window's picture, a link, nothing), and the start-up of
// a folder that cannot be locked. Whatever happens, no picture is written over and this
// window's goes somewhere it says.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "app/ids.h"
#include "app/picture_keeper.h"
#include "app_test_support.h"
#include "files/project_file.h"
#include "test_support.h"

namespace karvo {
namespace {

namespace fs = std::filesystem;
using test::InFreshFolder;
using test::Paint;
using test::RescueCopies;
using test::StartedWindow;
using test::Tick;
using Bytes = std::vector<std::uint8_t>;

bool Holds(const fs::path& file, const Picture& picture) {
    std::error_code error;
    return fs::exists(file, error) && test::ReadBytes(file) == EncodeProject(picture);
}

// The rescue folder empty from the start of a test to its end, whatever the test leaves.
struct NoRescueCopies {
    NoRescueCopies() { Remove(); }
    ~NoRescueCopies() { Remove(); }
    static void Remove() {
        for (const fs::path& copy : RescueCopies()) fs::remove(copy);
    }
};

// What the process writes to stderr meanwhile.
class CapturedStderr {
  public:
    CapturedStderr() : file_(std::tmpfile()), saved_(::dup(STDERR_FILENO)) {
        std::fflush(stderr);
        ::dup2(::fileno(file_), STDERR_FILENO);
    }
    ~CapturedStderr() {
        restore();
        std::fclose(file_);
    }
    std::string text() {
        restore();
        std::string all;
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;) all += static_cast<char>(c);
        return all;
    }

  private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    std::FILE* file_;
    int saved_;
};

// "save" answered with name, the log's whileOpen kept for the dialog after the requester.
void SaveAfterTheRequester(StartedWindow& s, const QString& name) {
    s.log->onAnswer = [log = s.log.get(), hook = std::exchange(s.log->whileOpen, nullptr)] {
        log->whileOpen = hook;
    };
    s.choose(kMenuSave, name);
    s.log->onAnswer = nullptr;
}

// Each dialog the window opens, through the test's requesters: the tick that arrives while
// it is open writes autosave.ast then, not once it is closed.
TEST(Autosave, TheTickSavesWhileAnyDialogIsOpen) {
    struct Dialog {
        const char* what;
        std::function<void(StartedWindow&)> open;
    };
    const Dialog dialogs[] = {
        {"the About box", [](StartedWindow& s) { s.choose(kMenuAbout, ""); }},
        {"the requester of save", [](StartedWindow& s) { s.choose(kMenuSave, ""); }},
        {"the requester of open", [](StartedWindow& s) { s.choose(kMenuOpen, ""); }},
        {"the question before a replace",
         [](StartedWindow& s) {
             test::WriteBytes("sky.ast", {1});
             s.log->replaceAnswers.push_back(false);
             SaveAfterTheRequester(s, "sky");
             EXPECT_EQ(s.log->replaceQuestions.size(), 1);
         }},
        {"a failed save's message",
         [](StartedWindow& s) {
             fs::create_directory("dir.ast");
             SaveAfterTheRequester(s, "dir");
             EXPECT_EQ(s.log->messages.size(), 1);
         }},
    };
    for (const Dialog& d : dialogs) {
        InFreshFolder folder;
        StartedWindow s;
        MainWindow& w = *s.window;
        Paint(w);
        bool savedWhileOpen = false;
        s.log->whileOpen = [&] {
            Tick(w);
            savedWhileOpen = Holds("autosave.ast", w.state().picture);
        };
        d.open(s);
        EXPECT_TRUE(savedWhileOpen) << d.what;
        EXPECT_FALSE(s.log->whileOpen) << d.what << " was never opened";
        EXPECT_TRUE(w.autosaveTimer().isActive()) << d.what;
    }
}

// The desktop's own About box, with the tick delivered inside its loop.
TEST(Autosave, TheTickSavesWhileTheRealAboutBoxIsOpen) {
    InFreshFolder folder;
    MainWindow w(test::TestLayout());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    Paint(w);
    bool boxOpen = false, savedWhileOpen = false;
    auto inTheBox = [&](QWidget* box) {
        boxOpen = true;
        Tick(w);
        savedWhileOpen = Holds("autosave.ast", w.state().picture);
        box->close();
    };
    const auto tick = test::WhenModalShows([](QWidget*) { return true; }, inTheBox);
    const auto bound = test::CloseModalsAtLast();  // should the box never close itself
    w.route(test::MenuEvent(w, kMenuAbout));
    EXPECT_TRUE(boxOpen);
    EXPECT_TRUE(savedWhileOpen);
    EXPECT_TRUE(w.close());
}

// A tick that fails during a dialog says so when the dialog is closed, never in a second box
// over the first; a failure the end has told is not told again by the tick.
TEST(Autosave, AFailureDuringADialogIsToldAfterIt) {
    {
        InFreshFolder folder;
        fs::create_directory("autosave.ast");
        StartedWindow s;
        MainWindow& w = *s.window;
        Paint(w);
        s.log->whileOpen = [&] { Tick(w); };
        s.choose(kMenuAbout, "");
        EXPECT_EQ(s.log->overlaps, 0);
        ASSERT_EQ(s.log->messages.size(), 2);
        EXPECT_EQ(s.log->messageTitles[0], kAboutTitle);
        EXPECT_TRUE(s.log->messages[1].contains("could not be saved"))
            << s.log->messages[1].toStdString();
    }
    InFreshFolder folder;
    fs::create_directory("autosave.ast");
    StartedWindow s;
    MainWindow& w = *s.window;
    Paint(w);
    s.log->whileOpen = [&] { Tick(w); };
    EXPECT_FALSE(w.close());  // told, and the window stays; the tick inside adds nothing
    EXPECT_EQ(s.log->overlaps, 0);
    EXPECT_EQ(s.log->messages.size(), 1) << s.log->messages.join("|").toStdString();
    fs::remove("autosave.ast");
    EXPECT_TRUE(w.close());
}

// A lock removed while its window runs lets a second window in: each keeps an eye on
// autosave.ast all the same, and the last to end does not write over the other's picture.
TEST(Autosave, ADeletedLockDoesNotLetTheLastWindowWin) {
    const NoRescueCopies none;
    InFreshFolder folder;
    StartedWindow a;
    Paint(*a.window, 1, 1);
    fs::remove("autosave.ast.lock");
    StartedWindow c;
    ASSERT_FALSE(c.window->refused());
    Paint(*c.window, 12, 6);
    const Picture pictureA = a.window->state().picture, pictureC = c.window->state().picture;
    ASSERT_NE(pictureA, pictureC);
    EXPECT_TRUE(c.window->close());
    EXPECT_TRUE(Holds("autosave.ast", pictureC));
    EXPECT_TRUE(a.window->close());
    EXPECT_TRUE(Holds("autosave.ast", pictureC));
    const std::vector<fs::path> copies = RescueCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(Holds(copies[0], pictureA));
    ASSERT_EQ(a.log->messages.size(), 1);
    EXPECT_TRUE(a.log->messages[0].contains("has changed on disk"))
        << a.log->messages[0].toStdString();
    EXPECT_TRUE(a.log->messages[0].contains(QString::fromStdString(copies[0].string())));
    EXPECT_TRUE(c.log->messages.isEmpty());
}

// The window whose lock was deleted leaves the lock of the window let in after it alone when
// it ends, so that a third window is still kept out while that one runs.
TEST(Autosave, AWindowWhoseLockWasDeletedLeavesTheNextOnesLock) {
    const NoRescueCopies none;
    InFreshFolder folder;
    StartedWindow a;
    fs::remove("autosave.ast.lock");
    StartedWindow c;
    ASSERT_FALSE(c.window->refused());
    const std::vector<std::uint8_t> lockOfC = test::ReadBytes("autosave.ast.lock");
    EXPECT_TRUE(a.window->close());
    ASSERT_TRUE(fs::exists("autosave.ast.lock"));
    EXPECT_EQ(test::ReadBytes("autosave.ast.lock"), lockOfC);
    StartedWindow third;
    EXPECT_TRUE(third.window->refused());
    EXPECT_TRUE(c.window->close());
    EXPECT_FALSE(fs::exists("autosave.ast.lock"));  // its own lock goes with it
}

// The window's own changes to autosave.ast are no changes on disk: "erase temporary file",
// and "save" under its name.
TEST(Autosave, TheWindowsOwnEraseAndSaveAreNotChangesOnDisk) {
    const NoRescueCopies none;
    for (const bool locked : {true, false}) {
        InFreshFolder folder;
        if (!locked) fs::create_directory("autosave.ast.lock");
        StartedWindow s;
        MainWindow& w = *s.window;
        const qsizetype told = s.log->messages.size();  // the lock's message, when unlocked
        Paint(w);
        Tick(w);
        w.route(test::MenuEvent(w, kMenuEraseTemporaryFile));
        ASSERT_FALSE(fs::exists("autosave.ast"));
        Paint(w);
        Tick(w);
        EXPECT_TRUE(Holds("autosave.ast", w.state().picture)) << locked;
        Paint(w);
        s.choose(kMenuSave, QString::fromStdString(AutosavePath()));
        Paint(w);
        Tick(w);
        EXPECT_TRUE(Holds("autosave.ast", w.state().picture)) << locked;
        EXPECT_EQ(s.log->messages.size(), told) << s.log->messages.join("|").toStdString();
        EXPECT_TRUE(RescueCopies().empty()) << locked;
        EXPECT_TRUE(w.close());
        NoRescueCopies::Remove();
    }
}

// A folder that cannot be locked says so at start. A tick while that message is open comes
// before the picture has been read: it writes nothing, anywhere, and says nothing.
TEST(Autosave, InAFolderThatCannotBeLockedNoTickComesBeforeThePictureIsRead) {
    const NoRescueCopies none;
    InFreshFolder folder;
    const auto kept = test::FixedPicture();
    ASSERT_TRUE(SaveProject("autosave.ast", *kept));
    fs::create_directory("autosave.ast.lock");
    auto log = std::make_shared<test::FakeRequesters::Log>();
    bool ticked = false;
    log->whileOpen = [&] {
        MainWindow* w = test::TheOnlyWindow();
        ASSERT_NE(w, nullptr);
        Tick(*w);
        ticked = true;
    };
    StartedWindow s(log);
    MainWindow& w = *s.window;
    ASSERT_TRUE(ticked);
    ASSERT_EQ(s.log->messages.size(), 1);
    EXPECT_TRUE(s.log->messages[0].startsWith("this folder could not be locked"));
    EXPECT_EQ(w.state().picture, *kept);
    EXPECT_TRUE(Holds("autosave.ast", *kept));
    EXPECT_TRUE(RescueCopies().empty());
    Paint(w);
    Tick(w);
    EXPECT_TRUE(Holds("autosave.ast", w.state().picture));
    EXPECT_EQ(s.log->messages.size(), 1) << s.log->messages.join("|").toStdString();
    EXPECT_TRUE(RescueCopies().empty());
    EXPECT_TRUE(w.close());
}

TEST(Autosave, OnAReadOnlyDiskTheLockMessageComesWithoutARescueCopy) {
    const NoRescueCopies none;
    test::SmallDisk disk(4096);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
    const auto kept = test::FixedPicture();
    ASSERT_TRUE(SaveProject((disk.path() / "autosave.ast").string(), *kept));
    ASSERT_TRUE(disk.remountReadOnly());
    InFreshFolder folder(disk.path());
    auto log = std::make_shared<test::FakeRequesters::Log>();
    log->whileOpen = [] {
        if (MainWindow* w = test::TheOnlyWindow()) Tick(*w);
    };
    StartedWindow s(log);
    EXPECT_FALSE(s.log->whileOpen);
    ASSERT_EQ(s.log->messages.size(), 1) << s.log->messages.join("|").toStdString();
    EXPECT_EQ(s.window->state().picture, *kept);
    EXPECT_TRUE(RescueCopies().empty());
}

// A link put at autosave.ast while the window runs, into another project or leading
// nowhere, whether or not autosave.ast was there at start: nothing is written through it, by
// the tick, the close or a signal, and the window says where its picture went instead.
TEST(Autosave, NothingIsWrittenThroughALinkPutAtAutosaveAstMeanwhile) {
    const NoRescueCopies none;
    enum class End { Tick, Close, Signal };
    struct Case {
        const char* what;
        bool autosaveAtStart;
        const char* target;
    };
    const Case cases[] = {
        {"autosave.ast replaced by a link into a project", true, "other/keep.ast"},
        {"a link into a project where there was none", false, "other/keep.ast"},
        {"a link that leads nowhere", false, "other/new.ast"},
    };
    const auto other = test::PictureB();
    for (const Case& c : cases) {
        for (const End end : {End::Tick, End::Close, End::Signal}) {
            const std::string what = std::string(c.what) + ", ended by " +
                                     (end == End::Tick    ? "a tick"
                                      : end == End::Close ? "the close"
                                                          : "a signal");
            InFreshFolder folder;
            fs::create_directory("other");
            ASSERT_TRUE(SaveProject("other/keep.ast", *other));
            if (c.autosaveAtStart) {
                ASSERT_TRUE(SaveProject("autosave.ast", *test::PictureA()));
            }
            StartedWindow s;
            MainWindow& w = *s.window;
            Paint(w);
            fs::remove("autosave.ast");
            fs::create_symlink(c.target, "autosave.ast");
            CapturedStderr err;
            if (end == End::Tick) {
                Tick(w);
            } else if (end == End::Close) {
                EXPECT_TRUE(w.close()) << what;
            } else {
                w.endBySignal();
            }
            const std::string said = err.text();
            EXPECT_TRUE(Holds("other/keep.ast", *other)) << what;
            EXPECT_FALSE(fs::exists("other/new.ast")) << what;
            EXPECT_TRUE(fs::is_symlink("autosave.ast")) << what;
            const std::vector<fs::path> copies = RescueCopies();
            ASSERT_EQ(copies.size(), 1u) << what;
            EXPECT_TRUE(Holds(copies[0], w.state().picture)) << what;
            const std::string copy = copies[0].string();
            EXPECT_NE(said.find(copy), std::string::npos) << what << ": " << said;
            EXPECT_EQ(said.find("saved to " + AutosavePath()), std::string::npos) << said;
            if (end == End::Signal) {
                EXPECT_TRUE(s.log->messages.isEmpty()) << what;  // a signal asks nothing
            } else {
                ASSERT_EQ(s.log->messages.size(), 1) << what;
                EXPECT_TRUE(s.log->messages[0].contains(QString::fromStdString(copy))) << what;
                EXPECT_TRUE(s.log->messages[0].contains("link")) << what;
            }
            if (end == End::Tick) {
                Paint(w);
                EXPECT_TRUE(w.close());  // on to the same copy, and nothing more said
                EXPECT_TRUE(Holds(copies[0], w.state().picture)) << what;
                EXPECT_EQ(s.log->messages.size(), 1) << what;
                EXPECT_TRUE(Holds("other/keep.ast", *other)) << what;
            }
            NoRescueCopies::Remove();
        }
    }
}

// A link that was there when the window read autosave.ast is the user's choice: saved through.
TEST(Autosave, ALinkThereAtStartIsWrittenThrough) {
    const NoRescueCopies none;
    InFreshFolder folder;
    fs::create_directory("pictures");
    ASSERT_TRUE(SaveProject("pictures/sky.ast", *test::PictureA()));
    fs::create_symlink("pictures/sky.ast", "autosave.ast");
    StartedWindow s;
    MainWindow& w = *s.window;
    EXPECT_EQ(w.state().picture, *test::PictureA());
    Paint(w);
    Tick(w);
    EXPECT_TRUE(Holds("pictures/sky.ast", w.state().picture));
    Paint(w);
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(Holds("pictures/sky.ast", w.state().picture));
    EXPECT_TRUE(fs::is_symlink("autosave.ast"));
    EXPECT_TRUE(s.log->messages.isEmpty());
    EXPECT_TRUE(RescueCopies().empty());
}

// A link put at autosave.ast after the keeper looked and before it writes, by the end and by
// a tick: the write refuses it rather than follow it, the keeper looks again, and the picture
// goes to a rescue copy, said once.
TEST(Autosave, ALinkPutInPlaceJustBeforeTheWriteIsNeverWrittenThrough) {
    const NoRescueCopies none;
    for (const bool atStart : {false, true}) {
        const std::string what = atStart ? "over autosave.ast" : "where there was none";
        InFreshFolder folder;
        fs::create_directory("other");
        const auto other = test::PictureB();
        ASSERT_TRUE(SaveProject("other/keep.ast", *other));
        if (atStart) {
            ASSERT_TRUE(SaveProject("autosave.ast", *test::PictureA()));
        }
        auto log = std::make_shared<test::FakeRequesters::Log>();
        test::FakeRequesters requesters(log);
        auto picture = test::FixedPicture();
        PictureKeeper keeper(*picture, requesters);
        ASSERT_TRUE(keeper.lockTheFolder());
        keeper.loadTheAutosave();
        *picture = *test::FixedPicture();
        // Runs after the look at autosave.ast, as the picture to write is taken.
        bool planted = false;
        keeper.setPictureAsLaid([&]() -> std::unique_ptr<Picture> {
            if (!planted) {
                fs::remove("autosave.ast");
                fs::create_symlink("other/keep.ast", "autosave.ast");
                planted = true;
            }
            return nullptr;
        });
        CapturedStderr err;
        keeper.autosave();
        EXPECT_TRUE(planted);
        EXPECT_TRUE(Holds("other/keep.ast", *other)) << what;
        EXPECT_TRUE(fs::is_symlink("autosave.ast")) << what;
        const std::vector<fs::path> copies = RescueCopies();
        ASSERT_EQ(copies.size(), 1u) << what;
        EXPECT_TRUE(Holds(copies[0], *picture)) << what;
        ASSERT_EQ(log->messages.size(), 1) << what;
        EXPECT_TRUE(log->messages[0].contains("link")) << log->messages[0].toStdString();
        EXPECT_TRUE(log->messages[0].contains(QString::fromStdString(copies[0].string())));
        // On to the same copy, and nothing more said.
        picture->at(3, 3).step = 7;
        EXPECT_TRUE(keeper.endOnRequest());
        EXPECT_TRUE(Holds(copies[0], *picture)) << what;
        EXPECT_TRUE(Holds("other/keep.ast", *other)) << what;
        EXPECT_EQ(log->messages.size(), 1) << what;
        NoRescueCopies::Remove();
    }
}

}  // namespace
}  // namespace karvo
