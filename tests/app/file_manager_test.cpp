// Files opened from the file manager: karvo FILE over the folder's picture, the picture it
// replaces kept in a rescue copy, a file that cannot be opened, and the hand-off to the window
// that already holds the folder, between real processes.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QProcess>
#include <QTest>
#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/file_handoff.h"
#include "app/ids.h"
#include "app_test_support.h"
#include "files/ansi_export.h"
#include "files/picture_file.h"
#include "files/project_file.h"
#include "test_support.h"

namespace karvo {
namespace {

namespace fs = std::filesystem;
using test::InFreshFolder;
using test::ScopedEnv;
using test::StartedWindow;
using Bytes = std::vector<std::uint8_t>;

// Long enough for a start on a loaded machine; a test that fails waits this long.
constexpr int kProcessWaitMs = 60000;

// A fresh current folder, with a data folder (the rescue copies) and a runtime folder (the
// sockets) of the test's own, for this process and the programs it starts.
struct FileManagerFolder {
    InFreshFolder folder;
    test::TempDir home;
    ScopedEnv data{"XDG_DATA_HOME", (home.path() / "data").string()};
    ScopedEnv runtime{"XDG_RUNTIME_DIR", (home.path() / "run").string()};
    FileManagerFolder() {
        fs::create_directory(home.path() / "run");
        fs::permissions(home.path() / "run", fs::perms::owner_all);  // as a runtime folder is
    }
};

// The picture the window's Ramp reads from a file, as "open" reads it.
Picture PictureIn(const std::string& path, MainWindow& w) {
    const OpenedPicture opened = OpenPicture(path, w.state().tileTable.ramp);
    EXPECT_TRUE(opened.picture) << path;
    return opened.picture ? *opened.picture : Picture();
}

// The executable of the run's layout.
QString Program() {
    return test::TestLayout() == Layout::Wide ? KARVO_WIDE_PROGRAM : KARVO_PROGRAM;
}

// A program of the run's layout started in the current folder with the arguments; its
// stderr is collected into err.
void Start(QProcess& process, const QStringList& arguments) {
    process.setProgram(Program());
    process.setArguments(arguments);
    process.setWorkingDirectory(QString::fromStdString(fs::current_path().string()));
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start();
    ASSERT_TRUE(process.waitForStarted(kProcessWaitMs)) << process.errorString().toStdString();
}

bool Ended(QProcess& process) {
    return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, kProcessWaitMs);
}

// Waits until the process has said text on stderr; all it said goes to err.
bool Said(QProcess& process, const QString& text, QString& err) {
    return QTest::qWaitFor(
        [&] {
            err += QString::fromLocal8Bit(process.readAllStandardError());
            return err.contains(text);
        },
        kProcessWaitMs);
}

// A process the test started, ended whatever happens.
struct Started {
    QProcess process;
    ~Started() {
        if (process.state() == QProcess::NotRunning) return;
        process.kill();
        process.waitForFinished();
    }
};

TEST(FileManager, AFileOpensOverABlankPictureAsOneStepWithNoRescueCopy) {
    for (const char* file : {"b.ast", "art.ans"}) {
        FileManagerFolder f;
        ASSERT_TRUE(SaveProject("b.ast", *test::PictureB()));
        ASSERT_TRUE(ExportAnsi("art.ans", *test::FixedPicture(), kPalette));
        StartedWindow s;
        MainWindow& w = *s.window;
        const Picture expected = PictureIn(file, w);
        ASSERT_NE(expected, Picture());
        EXPECT_TRUE(w.openFromFileManager(file));
        EXPECT_EQ(w.state().picture, expected) << file;
        EXPECT_EQ(w.state().history.undoCount(), 1u) << file;
        EXPECT_TRUE(s.log->messages.isEmpty())
            << file << ": " << s.log->messages.join('|').toStdString();
        EXPECT_TRUE(test::RescueCopies().empty()) << file;
        w.route(test::KeyEvent(w, "undo"));
        EXPECT_EQ(w.state().picture, Picture()) << file;
        w.route(test::KeyEvent(w, "redo"));
        EXPECT_EQ(w.state().picture, expected) << file;
        // The autosave now keeps the file's picture.
        test::Tick(w);
        EXPECT_EQ(test::ReadBytes("autosave.ast"), EncodeProject(expected)) << file;
    }
}

TEST(FileManager, APictureItReplacesIsKeptInARescueCopy) {
    FileManagerFolder f;
    ASSERT_TRUE(SaveProject("autosave.ast", *test::PictureA()));
    ASSERT_TRUE(SaveProject("b.ast", *test::PictureB()));
    StartedWindow s;
    MainWindow& w = *s.window;
    ASSERT_EQ(w.state().picture, *test::PictureA());  // loaded first
    test::Paint(w, 4, 5);  // not yet autosaved: the copy holds what the window shows
    const Picture shown = w.state().picture;
    ASSERT_NE(shown, *test::PictureA());

    EXPECT_TRUE(w.openFromFileManager("b.ast"));
    EXPECT_EQ(w.state().picture, *test::PictureB());
    const std::vector<fs::path> copies = test::RescueCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(test::ReadBytes(copies[0]), EncodeProject(shown));
    ASSERT_EQ(s.log->messages.size(), 1);
    EXPECT_TRUE(s.log->messages[0].contains(QString::fromStdString(copies[0].string())))
        << s.log->messages[0].toStdString();
    EXPECT_TRUE(s.log->messages[0].startsWith("b.ast ")) << s.log->messages[0].toStdString();
    // Undo takes the open back as one step, to the picture with the stroke.
    w.route(test::KeyEvent(w, "undo"));
    EXPECT_EQ(w.state().picture, shown);

    // A file that holds the picture already replaces nothing: no copy is left, and no word.
    s.log->messages.clear();
    ASSERT_TRUE(SaveProject("same.ast", shown));
    EXPECT_TRUE(w.openFromFileManager("same.ast"));
    EXPECT_EQ(test::RescueCopies(), copies);
    EXPECT_TRUE(s.log->messages.isEmpty()) << s.log->messages.join('|').toStdString();
}

// The messages come in the order of what happened: the picture kept in a rescue copy, then
// what reading the ANSI art changed; over a blank picture, that alone.
TEST(FileManager, TheRescueCopyIsSaidBeforeWhatTheOpenFound) {
    const std::string art = "\x1b[31mAB\xdb\r\n";
    for (const bool blank : {false, true}) {
        FileManagerFolder f;
        if (!blank) {
            ASSERT_TRUE(SaveProject("autosave.ast", *test::PictureA()));
        }
        test::WriteBytes("art.ans", std::vector<std::uint8_t>(art.begin(), art.end()));
        StartedWindow s;
        MainWindow& w = *s.window;
        EXPECT_TRUE(w.openFromFileManager("art.ans"));
        const QStringList& said = s.log->messages;
        ASSERT_EQ(said.size(), blank ? 1 : 2) << said.join('|').toStdString();
        if (!blank) {
            EXPECT_TRUE(said[0].startsWith("art.ans has replaced")) << said[0].toStdString();
        }
        EXPECT_TRUE(said.back().startsWith("art.ans: 2 Cells use a character"))
            << said.back().toStdString();
    }
}

TEST(FileManager, AFileThatCannotBeOpenedIsSaidAndThePictureStays) {
    struct Case {
        const char* file;
        const char* said;  // how the one message begins
    };
    const Case cases[] = {
        {"missing.ast", "could not open missing.ast"},
        {"folder.ast", "could not open folder.ast"},
        {"sky.png",
         "sky.png is a PNG image, not a KARVO project; images are shown over the "
         "Canvas with \"reference image\u2026\""},
        {"sky.jpg",
         "sky.jpg is a JPEG image, not a KARVO project; images are shown over the "
         "Canvas with \"reference image\u2026\""},
    };
    for (const Case& c : cases) {
        FileManagerFolder f;
        ASSERT_TRUE(SaveProject("autosave.ast", *test::PictureA()));
        fs::create_directory("folder.ast");
        test::WriteBytes("sky.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0,
                                     0,    13,  'I', 'H', 'D',  'R',  0,    0,    0, 1});
        test::WriteBytes("sky.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0});
        StartedWindow s;
        MainWindow& w = *s.window;
        EXPECT_TRUE(w.openFromFileManager(c.file));
        ASSERT_EQ(s.log->messages.size(), 1) << c.file;
        EXPECT_TRUE(s.log->messages[0].startsWith(c.said)) << s.log->messages[0].toStdString();
        EXPECT_EQ(w.state().picture, *test::PictureA()) << c.file;
        EXPECT_EQ(w.state().history.undoCount(), 0u) << c.file;
        EXPECT_TRUE(test::RescueCopies().empty()) << c.file;  // kept, then taken back
    }
}

TEST(FileManager, NoFileOpensOverAPictureThatCannotBeKept) {
    FileManagerFolder f;
    ASSERT_TRUE(SaveProject("autosave.ast", *test::PictureA()));
    ASSERT_TRUE(SaveProject("b.ast", *test::PictureB()));
    // A file where the program's data folder would be: no rescue folder can be made.
    fs::create_directories(f.home.path() / "data");
    test::WriteBytes(f.home.path() / "data" / "karvo", {'x'});
    StartedWindow s;
    MainWindow& w = *s.window;
    EXPECT_TRUE(w.openFromFileManager("b.ast"));
    EXPECT_EQ(w.state().picture, *test::PictureA());
    EXPECT_EQ(w.state().history.undoCount(), 0u);
    ASSERT_EQ(s.log->messages.size(), 1);
    EXPECT_TRUE(s.log->messages[0].startsWith("b.ast is not opened"))
        << s.log->messages[0].toStdString();
}

// A file handed over while a dialog is open waits for its answer, then opens.
TEST(FileManager, AFileWaitsForTheDialogThatIsOpen) {
    FileManagerFolder f;
    ASSERT_TRUE(SaveProject("b.ast", *test::PictureB()));
    StartedWindow s;
    MainWindow& w = *s.window;
    std::optional<Picture> inTheDialog;
    s.log->whileOpen = [&] {
        EXPECT_TRUE(w.openFromFileManager("b.ast"));
        inTheDialog = w.state().picture;
    };
    w.route(test::MenuEvent(w, kMenuAbout));
    ASSERT_TRUE(inTheDialog);
    EXPECT_EQ(*inTheDialog, Picture());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return w.state().picture == *test::PictureB(); }, kProcessWaitMs));
    EXPECT_EQ(w.state().history.undoCount(), 1u);
}

TEST(FileManager, ASecondStartHandsItsFileToTheWindowAndEnds) {
    FileManagerFolder f;
    ASSERT_TRUE(ExportAnsi("art.ans", *test::FixedPicture(), kPalette));
    StartedWindow s;
    MainWindow& w = *s.window;
    const Picture expected = PictureIn("art.ans", w);
    const QString socket = HandoffSocketName();
    {
        const HandoffServer server(w.handoffWindow());
        ASSERT_TRUE(server.listening());
        EXPECT_TRUE(fs::exists(socket.toStdString()));
        Started second;
        Start(second.process, {"art.ans"});
        ASSERT_TRUE(Ended(second.process));
        EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.process.exitCode(), 0)
            << second.process.readAllStandardError().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.state().picture == expected; }, kProcessWaitMs))
            << test::SamePicture(w.state().picture, expected).message();
        EXPECT_EQ(w.state().history.undoCount(), 1u);
    }
    EXPECT_FALSE(fs::exists(socket.toStdString()));  // gone with the window's server
    EXPECT_EQ(test::NamesIn(f.home.path() / "run"), std::vector<std::string>{});
}

// What the server says to raw bytes sent to its socket by a start of this process: the answer
// byte, or nothing when it closes the connection unanswered (or says nothing in time).
std::optional<char> AnswerTo(const std::string& socketPath, const std::string& bytes) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    EXPECT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    EXPECT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
    if (bytes.size() < 4) ::shutdown(fd, SHUT_WR);  // a start that gives up half way
    std::optional<char> answer;
    bool closed = false;
    // The server runs in this process's loop, which the wait turns.
    const bool ended = QTest::qWaitFor(
        [&] {
            char c = 0;
            const ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
            if (n == 1) answer = c;
            closed = n == 0 || (n < 0 && errno == ECONNRESET);
            return n == 1 || closed;
        },
        5000);
    ::close(fd);
    EXPECT_TRUE(ended) << "neither answered nor closed";
    return answer;
}

std::string HandoffMessage(std::uint32_t length, const std::string& path) {
    std::string message(4, '\0');
    for (int i = 0; i < 4; ++i) message[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return message + path;
}

TEST(FileManager, TheWindowsSocketClosesOnBrokenMessagesAndStillServes) {
    FileManagerFolder f;
    ASSERT_TRUE(ExportAnsi("art.ans", *test::FixedPicture(), kPalette));
    StartedWindow s;
    MainWindow& w = *s.window;
    const Picture expected = PictureIn("art.ans", w);
    const HandoffServer server(w.handoffWindow());
    ASSERT_TRUE(server.listening());
    const std::string socket = HandoffSocketName().toStdString();
    const std::string art = (fs::current_path() / "art.ans").string();
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case broken[] = {
        {"no length", "ab"},
        {"an empty name", HandoffMessage(0, "")},
        {"a name longer than any path", HandoffMessage(PATH_MAX + 1, std::string(64, 'a'))},
        {"a NUL in the name", HandoffMessage(static_cast<std::uint32_t>(art.size() + 2),
                                             art + std::string(1, '\0') + "x")},
    };
    for (const Case& c : broken) {
        EXPECT_EQ(AnswerTo(socket, c.bytes), std::nullopt) << c.what;
    }
    QTest::qWait(50);  // nothing opens late either
    EXPECT_EQ(w.state().picture, Picture());
    EXPECT_EQ(AnswerTo(socket, HandoffMessage(static_cast<std::uint32_t>(art.size()), art)),
              std::optional<char>('y'));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.state().picture == expected; }, kProcessWaitMs))
        << test::SamePicture(w.state().picture, expected).message();
}

// The real program: FILE opens after the folder's picture has loaded, which goes to a rescue
// copy; the end keeps FILE's picture in autosave.ast.
TEST(FileManager, TheProgramOpensItsFileOverTheFoldersPicture) {
    FileManagerFolder f;
    ASSERT_TRUE(SaveProject("autosave.ast", *test::PictureA()));
    ASSERT_TRUE(SaveProject("b.ast", *test::PictureB()));
    Started program;
    Start(program.process, {"b.ast"});
    QString err;
    ASSERT_TRUE(Said(program.process, "b.ast has replaced", err)) << err.toStdString();
    program.process.terminate();  // SIGTERM, behind the message that is open
    ASSERT_TRUE(Ended(program.process));
    EXPECT_EQ(program.process.exitCode(), 0);
    EXPECT_EQ(test::ReadBytes("autosave.ast"), EncodeProject(*test::PictureB()));
    const std::vector<fs::path> copies = test::RescueCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(test::ReadBytes(copies[0]), EncodeProject(*test::PictureA()));
    EXPECT_TRUE(err.contains(QString::fromStdString(copies[0].string()))) << err.toStdString();
}

// Two files opened together: the file manager starts the program once for each. One window
// opens both; the picture of the first is kept when the second replaces it.
TEST(FileManager, TwoStartsAtOnceGiveOneWindowWithBothFiles) {
    FileManagerFolder f;
    ASSERT_TRUE(SaveProject("a.ast", *test::PictureA()));
    ASSERT_TRUE(SaveProject("b.ast", *test::PictureB()));
    Started one, two;
    Start(one.process, {"a.ast"});
    Start(two.process, {"b.ast"});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return one.process.state() == QProcess::NotRunning ||
                   two.process.state() == QProcess::NotRunning;
        },
        kProcessWaitMs));
    QProcess& ended = one.process.state() == QProcess::NotRunning ? one.process : two.process;
    QProcess& window = &ended == &one.process ? two.process : one.process;
    EXPECT_EQ(ended.exitCode(), 0) << ended.readAllStandardError().toStdString();
    QString err;
    ASSERT_TRUE(Said(window, "has replaced", err)) << err.toStdString();
    window.terminate();
    ASSERT_TRUE(Ended(window));
    EXPECT_EQ(window.exitCode(), 0);
    const std::vector<fs::path> copies = test::RescueCopies();
    ASSERT_EQ(copies.size(), 1u);
    std::vector<Bytes> kept = {test::ReadBytes("autosave.ast"), test::ReadBytes(copies[0])};
    std::vector<Bytes> files = {EncodeProject(*test::PictureA()), EncodeProject(*test::PictureB())};
    std::ranges::sort(kept);
    std::ranges::sort(files);
    EXPECT_TRUE(test::SameBytes(kept[0], files[0]));
    EXPECT_TRUE(test::SameBytes(kept[1], files[1]));
}

// Connections to the window's socket that have sent one byte of their message, as starts
// still under way: each holds one of the window's 16 places until the window's own bound.
class StartsUnderWay {
  public:
    StartsUnderWay(const std::string& socketPath, int count) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)),
                      0);
            EXPECT_EQ(::send(fd, "\x10", 1, MSG_NOSIGNAL), 1);
            fds_.push_back(fd);
        }
    }
    ~StartsUnderWay() {
        for (const int fd : fds_) ::close(fd);
    }
    StartsUnderWay(const StartsUnderWay&) = delete;
    StartsUnderWay& operator=(const StartsUnderWay&) = delete;
    // One of them goes away, and its place is free.
    void leaveOne() {
        ::close(fds_.back());
        fds_.pop_back();
    }

  private:
    std::vector<int> fds_;
};

// A start whose file cannot reach the window that holds the folder says so and why, and ends
// with status 1 once its message is closed (here by SIGTERM): the file is not lost in silence.
TEST(FileManager, AFileThatCannotBeHandedOverIsSaidWithWhy) {
    FileManagerFolder f;
    // Too deep for the name of a Unix socket: the window cannot serve one.
    const fs::path deep = f.home.path() / "run" / std::string(120, 'r');
    fs::create_directory(deep);
    fs::permissions(deep, fs::perms::owner_all);
    const ScopedEnv runtime("XDG_RUNTIME_DIR", deep.string());
    ASSERT_TRUE(ExportAnsi("art.ans", *test::FixedPicture(), kPalette));
    StartedWindow s;
    MainWindow& w = *s.window;
    const HandoffServer server(w.handoffWindow());
    EXPECT_FALSE(server.listening());
    Started second;
    Start(second.process, {"art.ans"});
    QString err;
    ASSERT_TRUE(Said(second.process, "art.ans could not be handed to the KARVO window", err))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QString("(process %1)").arg(QCoreApplication::applicationPid())))
        << err.toStdString();
    EXPECT_TRUE(err.contains("is too long for a Unix socket")) << err.toStdString();
    second.process.terminate();
    ASSERT_TRUE(Ended(second.process));
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 1);
    EXPECT_EQ(w.state().picture, Picture());
}

// The window's 16 places held by starts under way, then a start with a file.
struct BusyRound {
    MainWindow& window;
    HandoffServer& server;
    StartsUnderWay& busy;
    Started& start;
    QString& err;  // what the start has said
};

// Runs a round once the start has said that it waits; the round returns false when it shows
// nothing. The places last 10 seconds in the window: a round in which they ended before the
// start said it waits, or before the round was over, is run again, afresh.
void WithTheWindowBusy(const std::function<bool(BusyRound&)>& round) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        FileManagerFolder f;
        ASSERT_TRUE(ExportAnsi("art.ans", *test::FixedPicture(), kPalette));
        StartedWindow s;
        HandoffServer server(s.window->handoffWindow());
        ASSERT_TRUE(server.listening());
        StartsUnderWay busy(HandoffSocketName().toStdString(), 16);
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.connections() == 16; }));
        Started start;
        Start(start.process, {"art.ans"});
        QString err;
        const auto waits = [&] { return err.contains("art.ans waits for the window"); };
        const bool ended = QTest::qWaitFor(
            [&] {
                err += QString::fromLocal8Bit(start.process.readAllStandardError());
                return waits() || server.connections() < 16 ||
                       start.process.state() == QProcess::NotRunning;
            },
            kProcessWaitMs);
        if (!ended || !waits()) continue;
        BusyRound r{*s.window, server, busy, start, err};
        if (round(r)) return;
    }
    ADD_FAILURE() << "in no round did the start wait for the busy window, and see it through";
}

// A start that finds the window busy waits, and tries again until it has a place.
TEST(FileManager, AStartThatFindsTheWindowBusyHandsItsFileOverOnceAPlaceIsFree) {
    WithTheWindowBusy([](BusyRound& r) {
        r.busy.leaveOne();
        EXPECT_TRUE(Ended(r.start.process));
        EXPECT_EQ(r.start.process.exitCode(), 0)
            << (r.err + r.start.process.readAllStandardError()).toStdString();
        const Picture expected = PictureIn("art.ans", r.window);
        EXPECT_TRUE(QTest::qWaitFor([&] { return r.window.state().picture == expected; }))
            << test::SamePicture(r.window.state().picture, expected).message();
        return true;
    });
}

// A start whose window stays busy gives up after a few seconds, and says so.
TEST(FileManager, AStartThatFindsTheWindowBusyForSecondsSaysItsFileWasNotHandedOver) {
    WithTheWindowBusy([](BusyRound& r) {
        const auto told = [&] { return r.err.contains("could not be handed"); };
        const bool ended = QTest::qWaitFor(
            [&] {
                r.err += QString::fromLocal8Bit(r.start.process.readAllStandardError());
                return told() || r.server.connections() < 16;
            },
            kProcessWaitMs);
        if (!ended || !told()) return false;
        EXPECT_TRUE(r.err.contains(
            "art.ans could not be handed to the KARVO window that holds this folder"))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("busy")) << r.err.toStdString();
        r.start.process.terminate();
        EXPECT_TRUE(Ended(r.start.process));
        EXPECT_EQ(r.start.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(r.start.process.exitCode(), 1);
        EXPECT_EQ(r.window.state().picture, Picture());
        return true;
    });
}

// A name as long as the system takes, handed over the socket or chosen in a requester: each
// message shows its start and its end with the middle left out, not a box wider than the
// screen.
TEST(FileManager, LongNamesAreShortenedInTheMiddleInMessages) {
    FileManagerFolder f;
    StartedWindow s;
    MainWindow& w = *s.window;
    const HandoffServer server(w.handoffWindow());
    ASSERT_TRUE(server.listening());
    // Folders of 200 bytes, 4,096 bytes in all.
    constexpr std::size_t kLength = 4096;
    std::string path = (fs::current_path() / "begin").string();
    while (path.size() + 201 < kLength - 16) path += "/" + std::string(200, 'x');
    path += "/" + std::string(kLength - 9 - path.size(), 'y') + "-end.ans";
    ASSERT_EQ(path.size(), kLength);
    // A file that is there, to be asked about before it is replaced.
    const std::string there = std::string(240, 'z') + ".ast";
    ASSERT_TRUE(SaveProject(there, Picture()));

    const auto shortened = [&](const QString& said, const std::string& name) {
        EXPECT_LT(said.size(), 200) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromStdString(name.substr(0, 12))))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromStdString(name.substr(name.size() - 12))))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8("\u2026"))) << said.toStdString();
    };
    EXPECT_EQ(AnswerTo(HandoffSocketName().toStdString(),
                       HandoffMessage(static_cast<std::uint32_t>(kLength), path)),
              std::optional<char>('y'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.log->messages.size() == 1; }));
    const QString answer = QString::fromStdString(path);
    s.choose(kMenuOpen, answer);
    s.choose(kMenuReferenceImage, answer);
    ASSERT_EQ(s.log->messages.size(), 3);
    for (const QString& said : s.log->messages) shortened(said, path);
    s.choose(kMenuSave, QString::fromStdString(there));
    ASSERT_EQ(s.log->replaceQuestions.size(), 1);
    shortened(s.log->replaceQuestions[0], there);
}

}  // namespace
}  // namespace karvo
