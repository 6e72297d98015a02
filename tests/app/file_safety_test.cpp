// The window's files as an artist meets them: a question before a file is replaced, a file
// that is plainly not a project refused by "open", and the menu's keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>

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
using test::StartedWindow;
const std::vector<std::uint8_t> kOld = {'o', 'l', 'd'};

void Paint(MainWindow& w) {
    w.route(Event{EventKind::Control, kCanvasId, EventType::LeftPressed, 8 * 3, 16 * 4});
    w.route(Event{EventKind::Control, kCanvasId, EventType::Released, 8 * 3, 16 * 4});
}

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
                Paint(*s.window);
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
    Paint(w);
    s.choose(kMenuSave, "new");
    s.choose(kMenuExportAnsi, "new");
    w.route(Event{EventKind::Timer, kAutosaveTimerId});
    w.route(Event{EventKind::Timer, kAutosaveTimerId});  // over its own file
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
    Paint(w);
    const Picture before = w.state().picture;
    const std::size_t steps = w.state().history.undoCount();
    s.choose(kMenuOpen, QString::fromStdString((folder.path() / "sky.png").string()));
    ASSERT_FALSE(s.log->messages.isEmpty());
    EXPECT_EQ(s.log->messages.back(), "sky.png is a PNG image, not a KARVO project");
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
    EXPECT_TRUE(s.log->messages.back().startsWith("halves.ans: 3 Cells")) << s.log->messages.back().toStdString();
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

}  // namespace
}  // namespace karvo
