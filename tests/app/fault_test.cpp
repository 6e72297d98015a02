// Faults the disk and the file system can throw at the window: a full disk, a read-only
// folder, targets that are folders, odd things standing at autosave.ast, a folder removed
// under a requester's answer, and the process killed in the middle of autosaves. In every
// case the window keeps running, the Picture stays as it was, and every file is either
// replaced whole or left alone, with no temporary left behind.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QComboBox>
#include <QSysInfo>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <random>

#include "app/ids.h"
#include "app_test_support.h"
#include "files/project_file.h"
#include "test_support.h"

namespace karvo {
namespace {

namespace fs = std::filesystem;
using test::InFreshFolder;
using test::SmallDisk;
using test::StartedWindow;
using test::Tick;
using Bytes = std::vector<std::uint8_t>;

// Every write the user can ask for fails with one message each; the window stays.
void EveryWriteFails(StartedWindow& s, const fs::path& folder) {
    const int before = static_cast<int>(s.log->messages.size());
    const QString base = QString::fromStdString((folder / "pic").string());
    s.choose(kMenuSave, base);
    s.choose(kMenuExportAnsi, base);
    s.choose(kMenuExportPng, base);
    EXPECT_EQ(s.log->messages.size(), before + 3) << s.log->messages.join(" | ").toStdString();
    Tick(*s.window);  // the first failed autosave is told, the next ones are not
    Tick(*s.window);
    EXPECT_EQ(s.log->messages.size(), before + 4);
    EXPECT_TRUE(s.log->messages.last().contains("autosave.ast"));
    EXPECT_FALSE(s.window->close());  // the exit autosave fails: said, and the window stays
    EXPECT_EQ(s.log->messages.size(), before + 5);
    EXPECT_FALSE(s.window->finished());
    EXPECT_EQ(s.window->state().picture.at(1, 1).step, 1);
}

TEST(Fault, AFullDiskKeepsTheOldAutosaveAndWritesNothingHalf) {
    SmallDisk disk(1800);  // one project file, with little to spare
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
    InFreshFolder folder(disk.path());
    StartedWindow s;
    Tick(*s.window);
    const Bytes old = test::ReadBytes("autosave.ast");
    ASSERT_EQ(old.size(), kProjectFileBytes);
    disk.fill(8 * 1024);  // too little even for the PNG of a black Canvas
    ASSERT_EQ(test::Paint(*s.window), 1);
    EveryWriteFails(s, disk.path());
    EXPECT_EQ(test::ReadBytes("autosave.ast"), old);
    EXPECT_EQ(test::NamesButTheLock(disk.path()),
              (std::vector<std::string>{"autosave.ast", "filler"}));
}

TEST(Fault, AReadOnlyFolderRefusesEveryWriteAndTheErase) {
    SmallDisk disk(4096);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
    auto picture = std::make_unique<Picture>();
    picture->at(5, 5) = Cell{4, 1, 2, 3, 4};
    ASSERT_TRUE(SaveProject((disk.path() / "autosave.ast").string(), *picture));
    ASSERT_TRUE(disk.remountReadOnly());
    InFreshFolder folder(disk.path());
    StartedWindow s;
    EXPECT_EQ(s.window->state().picture.at(5, 5).step, 4);  // reading still works
    ASSERT_EQ(test::Paint(*s.window), 1);
    // No lock can be made there either, which is said once at start.
    ASSERT_EQ(s.log->messages.size(), 1);
    EXPECT_EQ(s.log->messages[0],
              "this folder could not be locked: Read-only file system; a "
              "second window here will not be kept out");
    s.window->route(test::MenuEvent(*s.window, kMenuEraseTemporaryFile));
    ASSERT_EQ(s.log->messages.size(), 2);
    EXPECT_TRUE(s.log->messages[1].contains("autosave.ast"));
    EveryWriteFails(s, disk.path());
    EXPECT_EQ(test::NamesButTheLock(disk.path()), std::vector<std::string>{"autosave.ast"});
    EXPECT_EQ(test::ReadBytes("autosave.ast"), EncodeProject(*picture));
}

TEST(Fault, TargetsThatAreFoldersAreLeftAlone) {
    InFreshFolder folder;
    for (const char* name : {"pic.ast", "pic.ans", "pic.png"}) fs::create_directory(name);
    StartedWindow s;
    ASSERT_EQ(test::Paint(*s.window), 1);
    s.choose(kMenuSave, "pic");
    s.choose(kMenuExportAnsi, "pic");
    s.choose(kMenuExportPng, "pic");
    EXPECT_EQ(s.log->messages.size(), 3);
    for (const char* name : {"pic.ast", "pic.ans", "pic.png"}) EXPECT_TRUE(fs::is_directory(name));
    EXPECT_EQ(test::NamesButTheLock(folder.path()),
              (std::vector<std::string>{"pic.ans", "pic.ast", "pic.png"}));
}

TEST(Fault, WhateverStandsAtAutosaveAstTheProgramStartsWithAnEmptyPicture) {
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a folder", [] { fs::create_directory("autosave.ast"); }},
        {"a pipe without a writer", [] { ASSERT_EQ(mkfifo("autosave.ast", 0600), 0); }},
        {"a dangling link", [] { fs::create_symlink("gone.ast", "autosave.ast"); }},
    };
    for (const Case& c : cases) {
        InFreshFolder folder;
        c.make();
        StartedWindow s;
        EXPECT_EQ(s.window->state().picture, Picture()) << c.what;
        EXPECT_TRUE(s.log->messages.isEmpty()) << c.what;
        ASSERT_EQ(test::Paint(*s.window), 1);
        Tick(*s.window);
        EXPECT_EQ(s.window->state().picture.at(1, 1).step, 1) << c.what;
    }
}

TEST(Fault, AFolderRemovedAfterTheAnswerFailsTheWriteCleanly) {
    InFreshFolder folder;
    StartedWindow s;
    ASSERT_EQ(test::Paint(*s.window), 1);
    for (int item : {kMenuSave, kMenuExportAnsi, kMenuExportPng}) {
        fs::create_directory("sub");
        s.log->onAnswer = [] { fs::remove_all("sub"); };
        s.choose(item, "sub/pic");
    }
    EXPECT_EQ(s.log->messages.size(), 3);
    EXPECT_TRUE(test::NamesButTheLock(folder.path()).empty());
    EXPECT_EQ(s.window->state().picture.at(1, 1).step, 1);
}

// Waits until the saving loop has told of `count` ended saves on `fd`; a minute for each is
// only the bound on a loaded machine.
bool SavesEnded(int fd, int count) {
    while (count > 0) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 60000) != 1) return false;
        char told[64];
        const ssize_t n = read(fd, told, sizeof(told));
        if (n <= 0) return false;
        count -= static_cast<int>(n);
    }
    return true;
}

TEST(Fault, KilledDuringAutosavesTheFileIsAlwaysOneWholePicture) {
    InFreshFolder folder;
    const auto a = test::PictureA();
    const auto b = test::PictureB();
    const Bytes bytesA = EncodeProject(*a), bytesB = EncodeProject(*b);
    std::mt19937 random(99);
    int seenA = 0, seenB = 0, strays = 0;
    for (int round = 0; round < 40; ++round) {
        int reports[2];
        ASSERT_EQ(pipe(reports), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(reports[1], STDOUT_FILENO);
            close(reports[0]);
            close(reports[1]);
            execl(KARVO_AUTOSAVE_LOOP, KARVO_AUTOSAVE_LOOP, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(reports[1]);
        // Killed right after one to three saves have ended, as fast or slow as they come: in
        // the next one, or between two.
        const int saves = 1 + static_cast<int>(random() % 3);
        const bool reported = SavesEnded(reports[0], saves);
        usleep(static_cast<useconds_t>(random() % 3000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(reports[0]);
        ASSERT_TRUE(reported) << "round " << round << ": no save ended in a minute";
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;
        ASSERT_TRUE(fs::exists("autosave.ast")) << "round " << round;
        const Bytes now = test::ReadBytes("autosave.ast");
        ASSERT_TRUE(now == bytesA || now == bytesB) << "round " << round << ": " << now.size();
        seenA += now == bytesA;
        seenB += now == bytesB;
        // The temporary has no name while it is written. It gets one only for the moment
        // between being complete and the rename; a kill exactly then leaves it, whole.
        for (const std::string& name : test::NamesButTheLock(folder.path())) {
            if (name == "autosave.ast") continue;
            ASSERT_EQ(name.rfind("autosave.ast.", 0), 0u) << name;
            const Bytes left = test::ReadBytes(name);
            ASSERT_TRUE(left == bytesA || left == bytesB) << name << ": " << left.size();
            fs::remove(name);
            ++strays;
        }
    }
    std::printf("%d kills, %d saw picture A, %d picture B, %d left a complete named temporary\n",
                40, seenA, seenB, strays);
}

TEST(Fault, ASecondWindowInTheFolderSaysSoAndTouchesNothing) {
    InFreshFolder folder;
    StartedWindow first;
    ASSERT_EQ(test::Paint(*first.window), 1);
    Tick(*first.window);
    const Bytes saved = test::ReadBytes("autosave.ast");
    test::Paint(*first.window);
    {
        StartedWindow second;
        EXPECT_TRUE(second.window->refused());
        ASSERT_EQ(second.log->messages.size(), 1);
        EXPECT_TRUE(second.log->messages[0].contains(QString::number(getpid())));
        EXPECT_EQ(second.window->state().picture, Picture());  // nothing read
        Tick(*second.window);
        EXPECT_TRUE(second.window->close());
        EXPECT_EQ(test::ReadBytes("autosave.ast"), saved);  // nothing written
    }
    EXPECT_TRUE(first.window->close());
    EXPECT_EQ(first.window->state().picture.at(1, 1).step, 2);
    EXPECT_EQ(test::ReadBytes("autosave.ast"), EncodeProject(first.window->state().picture));
    EXPECT_FALSE(fs::exists("autosave.ast.lock"));  // the lock goes with the window
}

TEST(Fault, TheLockOfAProcessThatHasGoneIsTakenOver) {
    InFreshFolder folder;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);  // its pid now names no process
    std::FILE* lock = std::fopen("autosave.ast.lock", "w");
    ASSERT_NE(lock, nullptr);
    std::fprintf(lock, "%d\nkarvo\n%s\n", static_cast<int>(child),
                 QSysInfo::machineHostName().toLocal8Bit().constData());
    std::fclose(lock);
    StartedWindow s;
    EXPECT_FALSE(s.window->refused());
    EXPECT_TRUE(s.log->messages.isEmpty());
    EXPECT_TRUE(s.window->close());
    EXPECT_TRUE(fs::exists("autosave.ast"));
}

TEST(Fault, AnAutosaveThatCannotBeReadIsToldAndNeverWrittenOver) {
    InFreshFolder folder;
    const auto kept = test::FixedPicture();
    ASSERT_TRUE(SaveProject("autosave.ast", *kept));
    ASSERT_EQ(chmod("autosave.ast", 0), 0);
    ASSERT_EQ(chmod(folder.path().c_str(), 0777), 0);
    // Root reads any file: the window is made as nobody, the load then fails as for a user.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(seteuid(65534), 0);
    }
    auto s = std::make_unique<StartedWindow>();
    if (root) {
        ASSERT_EQ(seteuid(0), 0);
    }
    ASSERT_EQ(s->log->messages.size(), 1);
    EXPECT_TRUE(s->log->messages[0].contains("autosave.ast"));
    EXPECT_TRUE(s->log->messages[0].contains("Permission denied"));
    EXPECT_EQ(s->window->state().picture, Picture());
    ASSERT_EQ(test::Paint(*s->window), 1);
    Tick(*s->window);
    EXPECT_TRUE(s->window->close());
    ASSERT_EQ(chmod("autosave.ast", 0600), 0);
    EXPECT_EQ(test::ReadBytes("autosave.ast"), EncodeProject(*kept));  // never written over
    const std::vector<std::string> rescued = test::NamesIn(PictureKeeper::RescueFolder());
    ASSERT_FALSE(rescued.empty());
    const fs::path copy = fs::path(PictureKeeper::RescueFolder()) / rescued.back();
    EXPECT_TRUE(s->log->messages[0].contains(QString::fromStdString(copy.string())));
    EXPECT_EQ(test::ReadBytes(copy), EncodeProject(s->window->state().picture));
    fs::remove(copy);
}

// Two keepers ending in the same second (a logout, both autosaves failing) each get a file of
// their own, claimed before it is written; the second name is the first with "-2".
TEST(Fault, RescueCopiesOfOneSecondGetNamesOfTheirOwn) {
    InFreshFolder folder;
    auto first = test::PictureA();
    auto second = test::PictureB();
    test::FakeRequesters requesters(std::make_shared<test::FakeRequesters::Log>());
    PictureKeeper a(*first, requesters), b(*second, requesters);
    std::string pathA, pathB;
    // Across a change of second the names differ anyway; tried until both fall in one.
    for (int attempt = 0; attempt < 5; ++attempt) {
        pathA.clear();
        pathB.clear();
        ASSERT_TRUE(a.saveRescueCopy(pathA));
        ASSERT_TRUE(b.saveRescueCopy(pathB));
        const fs::path one(pathA), two(pathB);
        if (two.stem().string() == one.stem().string() + "-2") break;
        fs::remove(one);
        fs::remove(two);
    }
    const fs::path one(pathA), two(pathB);
    ASSERT_EQ(two.stem().string(), one.stem().string() + "-2");
    EXPECT_EQ(test::ReadBytes(one), EncodeProject(*first));
    EXPECT_EQ(test::ReadBytes(two), EncodeProject(*second));
    fs::remove(one);
    fs::remove(two);
}

}  // namespace
}  // namespace karvo
