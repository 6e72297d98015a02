// Shared by the app tests: a started window in a fresh current folder, with the dialogs
// answered by the test.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/layout.h"
#include "app/main_window.h"
#include "app/requesters.h"
#include "test_support.h"

namespace karvo::test {

// Answers requesters from a queue (an empty answer is a cancel) and records every request
// and every message.
class FakeRequesters : public Requesters {
  public:
    struct Log {
        std::deque<QString> answers;
        std::vector<FileRequest> requests;
        QStringList messageTitles;
        QStringList messages;
        std::function<void()> onAnswer;  // runs after a requester is answered
        // Runs once, inside the next request of any kind while it is open (as the timer or a
        // signal would arrive in the loop of a real dialog); then it is cleared.
        std::function<void()> whileOpen;
        // Requests that came while another was open: a box over a box.
        int overlaps = 0;
        // The names asked about before a file is replaced, and the answers (Replace when
        // none is left).
        QStringList replaceQuestions;
        std::deque<bool> replaceAnswers;
    };
    explicit FakeRequesters(std::shared_ptr<Log> log) : log_(std::move(log)) {}
    QString openFile(const FileRequest& r) override { return answer(r); }
    QString saveFile(const FileRequest& r) override { return answer(r); }
    void message(const QString& title, const QString& text) override {
        log_->messageTitles << title;
        log_->messages << text;
        const Open open(*log_);
    }
    bool confirmReplace(const QString& name) override {
        log_->replaceQuestions << name;
        const Open open(*log_);
        if (log_->replaceAnswers.empty()) return true;
        const bool replace = log_->replaceAnswers.front();
        log_->replaceAnswers.pop_front();
        return replace;
    }

  private:
    // While a request is open: overlaps counted, and the one-shot whileOpen run.
    struct Open {
        explicit Open(Log& log);
        ~Open() { --depth; }
        static inline int depth = 0;
    };
    QString answer(const FileRequest& r) {
        log_->requests.push_back(r);
        const Open open(*log_);
        if (log_->answers.empty()) return {};
        QString a = log_->answers.front();
        log_->answers.pop_front();
        if (log_->onAnswer) log_->onAnswer();
        return a;
    }
    std::shared_ptr<Log> log_;
};

// What a folder holds, sorted, but the lock a window holds on its autosave.ast.
std::vector<std::string> NamesButTheLock(const std::filesystem::path& folder);

// The rescue copies there are now in the user's data folder.
std::vector<std::filesystem::path> RescueCopies();

// The layout this run tests, from the argument --layout=compact or --layout=wide.
Layout TestLayout();

// A window of the run's layout (or of the one given), shown, with a fresh log.
struct StartedWindow {
    std::shared_ptr<FakeRequesters::Log> log = std::make_shared<FakeRequesters::Log>();
    std::unique_ptr<MainWindow> window;
    StartedWindow();
    explicit StartedWindow(Layout layout);
    // With a log prepared before the window is made, for what happens during its start-up.
    explicit StartedWindow(std::shared_ptr<FakeRequesters::Log> prepared);
    // Chooses a menu item whose requester will be answered with answer.
    void choose(int item, const QString& answer);
};

// What choosing a menu item, or pressing a key of the window by its row's name ("undo"), routes:
// the row of the window's command table; with no such row, an event of no kind.
Event MenuEvent(const MainWindow& w, int item);
Event KeyEvent(const MainWindow& w, std::string_view name);

// A started window that is the active one, so that its keys reach it.
struct Activated : StartedWindow {
    Activated();
};

// The MainWindow being made or shown, for a test double's hook that runs before the test
// holds it; null when there is none or more than one.
MainWindow* TheOnlyWindow();

// The autosave timer's tick, as its timeout delivers it.
void Tick(MainWindow& w);

// A left click on Cell (cx, cy) of the Canvas as a window shows it from the start (1:1, the
// top in view): the starting tool paints it a Step brighter, so that the Picture differs
// from anything on disk. The Cell's Step after it.
int Paint(MainWindow& w, int cx = 1, int cy = 1);

// Runs act once on the modal dialog that is up, as soon as one that `is` accepts has shown:
// looked for from every event loop that turns (a dialog's own too), however long the machine
// takes. The watch goes with the returned timer.
std::unique_ptr<QTimer> WhenModalShows(std::function<bool(QWidget*)> is,
                                       std::function<void(QWidget*)> act);

// Closes the modal dialog that is up once a minute has passed, so that a test whose dialog
// was never answered still ends, and fails. A bound for a broken program, not a verdict.
std::unique_ptr<QTimer> CloseModalsAtLast();

// The keys typed into the window with the focus on the given widget.
void Key(MainWindow& w, QWidget* focus, const QKeySequence& keys);

// An environment variable set for the test, and put back after it.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, QByteArray::fromStdString(value));
    }
    ~ScopedEnv() {
        if (had_) {
            qputenv(name_, old_);
        } else {
            qunsetenv(name_);
        }
    }

  private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

}  // namespace karvo::test
