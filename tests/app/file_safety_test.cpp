// The window's files as an artist meets them: a question before a file is replaced, a file
// that is plainly not a project refused by "open", a pipe where a file is read, and the menu's
// keys.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "app/ids.h"
#include "app_test_support.h"
#include "engine/tools.h"
#include "files/ansi_export.h"
#include "files/project_file.h"
#include "test_support.h"

namespace karvo {
namespace {

namespace fs = std::filesystem;
using test::InFreshFolder;
using test::Paint;
using test::StartedWindow;
const std::vector<std::uint8_t> kOld = {'o', 'l', 'd'};

// Each writer, with the name typed whole and without its extension, over a file that is there.
TEST(FileSafety, AFileThereIsReplacedOnlyAfterTheQuestion) {
    struct Writer {
        int item;
        const char* file;  // the final name
    };
    const Writer writers[] = {
        {kMenuSave, "sky.ast"}, {kMenuExportAnsi, "sky.ans"}, {kMenuExportPng, "sky.png"}};
    for (const Writer& writer : writers) {
        for (const QString& typed : {QString("sky"), QString(writer.file)}) {
            for (const bool replace : {false, true}) {
                InFreshFolder folder;
                test::WriteBytes(writer.file, kOld);
                StartedWindow s;
                Paint(*s.window, 3, 4);
                s.log->replaceAnswers.push_back(replace);
                s.choose(writer.item, typed);
                const std::string what = std::string(writer.file) + " typed as " +
                                         typed.toStdString() + (replace ? ", Replace" : ", Cancel");
                EXPECT_EQ(s.log->replaceQuestions, QStringList{writer.file}) << what;
                EXPECT_EQ(test::ReadBytes(writer.file) == kOld, !replace) << what;
                EXPECT_TRUE(s.log->messages.isEmpty()) << what;
                EXPECT_EQ(test::NamesButTheLock(folder.path()),
                          std::vector<std::string>{writer.file})
                    << what;
            }
        }
    }
}

TEST(FileSafety, NoQuestionForANewNameTheAutosaveOrAFolder) {
    InFreshFolder folder;
    StartedWindow s;
    MainWindow& w = *s.window;
    Paint(w, 3, 4);
    s.choose(kMenuSave, "new");
    s.choose(kMenuExportAnsi, "new");
    test::Tick(w);
    test::Tick(w);  // over its own file
    EXPECT_TRUE(s.log->replaceQuestions.isEmpty());
    EXPECT_EQ(test::ReadBytes("new.ast"), EncodeProject(w.state().picture));
    EXPECT_EQ(test::ReadBytes("autosave.ast"), EncodeProject(w.state().picture));

    // A folder at the final name is refused as before, without the question.
    fs::create_directory("dir.ast");
    s.choose(kMenuSave, "dir");
    EXPECT_TRUE(s.log->replaceQuestions.isEmpty());
    ASSERT_EQ(s.log->messages.size(), 1);
    EXPECT_TRUE(s.log->messages[0].startsWith("could not save"))
        << s.log->messages[0].toStdString();
    EXPECT_TRUE(fs::is_directory("dir.ast"));

    // The end of the program writes autosave.ast without asking.
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(s.log->replaceQuestions.isEmpty());
}

TEST(FileSafety, OpenRefusesAnImageAndReadsAnsiArt) {
    InFreshFolder folder;
    const auto picture = test::FixedPicture();
    ASSERT_TRUE(SaveProject("in.ast", *picture));
    ASSERT_TRUE(ExportAnsi("art.ans", *picture, kPalette));
    StartedWindow s;
    MainWindow& w = *s.window;
    s.choose(kMenuExportPng, "sky");
    Paint(w, 3, 4);
    const Picture before = w.state().picture;
    const std::size_t steps = w.state().history.undoCount();
    s.choose(kMenuOpen, QString::fromStdString((folder.path() / "sky.png").string()));
    ASSERT_FALSE(s.log->messages.isEmpty());
    EXPECT_EQ(s.log->messages.back(),
              QString::fromUtf8("sky.png is a PNG image, not a KARVO project; images are shown "
                                "over the Canvas with \"reference image\u2026\" in the file menu"));
    EXPECT_EQ(w.state().picture, before);
    EXPECT_EQ(w.state().history.undoCount(), steps);

    // The ANSI file opens as one step, and exports again to the same bytes.
    s.choose(kMenuOpen, QString::fromStdString((folder.path() / "art.ans").string()));
    EXPECT_EQ(w.state().history.undoCount(), steps + 1);
    ASSERT_TRUE(ExportAnsi("again.ans", w.state().picture, kPalette));
    EXPECT_EQ(test::ReadBytes("again.ans"), test::ReadBytes("art.ans"));
    // Half blocks are drawn as the nearest shade, and the message counts them.
    s.log->messages.clear();
    test::WriteBytes("halves.ans", {0xDC, 0xDF, 'a'});
    s.choose(kMenuOpen, "halves.ans");
    ASSERT_EQ(s.log->messages.size(), 1);
    EXPECT_TRUE(s.log->messages.back().startsWith("halves.ans: 3 Cells"))
        << s.log->messages.back().toStdString();
    EXPECT_EQ(w.state().history.undoCount(), steps + 2);
    s.log->messages.clear();

    // Short and long files still open as far as they go, without a word.
    const std::size_t told = s.log->messages.size();
    std::vector<std::uint8_t> shortFile = EncodeProject(*picture);
    shortFile.resize(1000);
    test::WriteBytes("short.ast", shortFile);
    s.choose(kMenuOpen, "short.ast");
    EXPECT_EQ(w.state().picture.at(0, 0), picture->at(0, 0));
    std::vector<std::uint8_t> longFile = EncodeProject(*picture);
    longFile.insert(longFile.end(), 100, 0x1B);
    test::WriteBytes("long.ast", longFile);
    s.choose(kMenuOpen, "long.ast");
    EXPECT_EQ(w.state().picture, *picture);
    EXPECT_EQ(s.log->messages.size(), told);
}

TEST(FileSafety, EachMenuKeyDoesWhatItsCommandDoes) {
    InFreshFolder folder;
    test::Activated s;
    MainWindow& w = *s.window;
    const std::pair<QKeySequence, QString> keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_O), "open file"},
        {QKeySequence(Qt::CTRL | Qt::Key_S), "save file"},
        {QKeySequence(Qt::CTRL | Qt::Key_E), "export ANSI file"},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), "Save PNG"}};
    for (const auto& [key, title] : keys) {
        test::Key(w, w.canvas(), key);
        ASSERT_FALSE(s.log->requests.empty()) << key.toString().toStdString();
        EXPECT_EQ(s.log->requests.back().title, title);
    }
    EXPECT_EQ(s.log->requests.size(), 4u);

    // While a requester is being answered the keys do nothing, then or afterwards.
    s.log->answers.push_back("");
    s.log->onAnswer = [&] {
        test::Key(w, w.canvas(), QKeySequence(Qt::CTRL | Qt::Key_S));
        test::Key(w, w.canvas(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    };
    test::Key(w, w.canvas(), QKeySequence(Qt::CTRL | Qt::Key_O));
    QApplication::processEvents();
    EXPECT_EQ(s.log->requests.size(), 5u);
    EXPECT_FALSE(w.finished());
    s.log->onAnswer = nullptr;

    test::Key(w, w.canvas(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_TRUE(w.finished());
    EXPECT_TRUE(fs::exists("autosave.ast"));
}

// While the call it watches runs, past a generous bound it holds the pipe open for reading
// and opens it for writing over and over: whatever waits in an open of the pipe goes on, and
// the test knows it waited.
class PipeWatchdog {
  public:
    explicit PipeWatchdog(std::string pipe)
        : thread_([this, pipe = std::move(pipe)] {
              std::unique_lock lock(mutex_);
              const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
              while (!done_) {
                  if (std::chrono::steady_clock::now() > bound) {
                      waited_ = true;
                      if (reader_ < 0)
                          reader_ = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                      const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                      if (fd >= 0) ::close(fd);
                  }
                  changed_.wait_for(lock, std::chrono::milliseconds(100));
              }
          }) {}
    ~PipeWatchdog() {
        if (thread_.joinable()) stop();
        if (reader_ >= 0) ::close(reader_);
    }
    PipeWatchdog(const PipeWatchdog&) = delete;
    PipeWatchdog& operator=(const PipeWatchdog&) = delete;
    // True when the call had to be freed.
    bool stop() {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_one();
        thread_.join();
        return waited_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    bool waited_ = false;
    int reader_ = -1;  // the pipe held open, once the bound has passed
    std::thread thread_;
};

// A pipe or a folder at the name is refused before anything is read from it, and the window
// goes on: a pipe with no writer would otherwise hold the window for ever.
TEST(FileSafety, AReferenceImageThatIsNotARegularFileIsRefusedWithoutWaiting) {
    InFreshFolder folder;
    StartedWindow s;
    MainWindow& w = *s.window;
    ASSERT_EQ(::mkfifo("pipe.png", 0600), 0);
    fs::create_directory("folder.png");
    for (const char* file : {"pipe.png", "folder.png"}) {
        PipeWatchdog watchdog("pipe.png");
        s.choose(kMenuReferenceImage, file);
        EXPECT_FALSE(watchdog.stop()) << file << ": the window waited for a writer";
        ASSERT_FALSE(s.log->messages.isEmpty()) << file;
        EXPECT_TRUE(s.log->messages.back().startsWith(
            QString("could not open the reference image ") + file + ": it is not a regular file"))
            << s.log->messages.back().toStdString();
        EXPECT_FALSE(w.canvas()->reference()->loaded());
    }
    QImage trace(16, 8, QImage::Format_RGB32);
    trace.fill(Qt::white);
    ASSERT_TRUE(trace.save("trace.png"));
    s.choose(kMenuReferenceImage, "trace.png");
    EXPECT_TRUE(w.canvas()->reference()->shown());
    EXPECT_EQ(s.log->messages.size(), 2);
}

// A pipe where the folder's lock would be: the window starts without waiting for a writer,
// says that the folder could not be locked, and goes on.
TEST(FileSafety, APipeAtTheLocksNameDoesNotHoldTheStart) {
    InFreshFolder folder;
    ASSERT_EQ(::mkfifo("autosave.ast.lock", 0600), 0);
    PipeWatchdog watchdog("autosave.ast.lock");
    StartedWindow s;
    EXPECT_FALSE(watchdog.stop()) << "the start waited for a writer";
    EXPECT_FALSE(s.window->refused());
    ASSERT_EQ(s.log->messages.size(), 1);
    EXPECT_TRUE(s.log->messages[0].startsWith("this folder could not be locked: "))
        << s.log->messages[0].toStdString();
    EXPECT_TRUE(s.log->messages[0].contains("autosave.ast.lock is not a regular file"))
        << s.log->messages[0].toStdString();
}

}  // namespace
}  // namespace karvo
