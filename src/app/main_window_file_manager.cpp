// MainWindow's side of a file opened from the file manager: karvo FILE once the folder's picture
// has loaded, or a FILE handed over by a later start in this folder. A file manager starts the
// program in the home folder, not the file's, and the next autosave writes the file's picture over
// that folder's: so the picture it replaces is kept in a rescue copy first.
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "app/main_window.h"
#include "files/file_names.h"

namespace karvo {
namespace {

// How often files that came while a dialog was open look again.
constexpr int kDialogOpenRetryMs = 200;

QString Shown(const std::string& path) {
    return QString::fromStdString(MessageName(path));
}

bool Blank(const Picture& picture) {
    return std::ranges::all_of(picture.cells(), [](const Cell& cell) { return cell == Cell{}; });
}

}  // namespace

HandoffServer::Window MainWindow::handoffWindow() {
    return {keeper_.locked(), [this] { return !finished_ && !keeper_.ended(); },
            [this](const std::string& path) { return openFromFileManager(path); }};
}

bool MainWindow::openFromFileManager(const std::string& path) {
    if (finished_ || refused() || keeper_.ended()) return false;
    fromFileManager_.push_back(path);
    openWaitingFiles();
    return true;
}

void MainWindow::openWaitingFiles() {
    if (fromFileManager_.empty()) return;  // opened meanwhile by the call that was under way
    // A dialog is open, inside a row or on its own: the files wait until it is answered.
    if (routing_ || keysIgnored()) {
        if (!filesWait_) {
            filesWait_ = true;
            QTimer::singleShot(kDialogOpenRetryMs, this, [this] {
                filesWait_ = false;
                openWaitingFiles();
            });
        }
        return;
    }
    raise();
    activateWindow();
    // As a row of the table: what arrives during its messages waits for its end, and a
    // signal then ends the program at once.
    routing_ = true;
    while (!fromFileManager_.empty() && !finished_) {
        const std::string path = fromFileManager_.front();
        fromFileManager_.pop_front();
        openOverThePicture(path);
    }
    routing_ = false;
    route(Event{});  // what waited, then the end test
}

void MainWindow::openOverThePicture(const std::string& path) {
    interruptStroke();
    session_->layFloating();  // a floating block is part of the picture kept
    const std::string name = std::filesystem::path(path).filename().string();
    std::string rescue;
    std::optional<Picture> before;
    if (!Blank(state_->picture)) {
        const FileOutcome kept = keeper_.saveRescueCopy(rescue);
        if (!kept) {
            // A name it claimed but could not fill stays empty; one it could not claim is
            // someone else's.
            std::error_code error;
            if (!rescue.empty() && std::filesystem::is_regular_file(rescue, error) &&
                std::filesystem::file_size(rescue, error) == 0) {
                std::filesystem::remove(rescue, error);
            }
            requesters_->message(
                "KARVO", QString("%1 is not opened: the picture open here could not be kept in a "
                                 "rescue copy in %2 first: %3.")
                             .arg(Shown(name), Shown(PictureKeeper::RescueFolder()),
                                  QString::fromStdString(kept.reason)));
            return;
        }
        before = state_->picture;
    }
    // What the open found is said after the rescue copy, in the order things happened.
    const std::string note = openProject(path);
    const auto sayNote = [&] {
        if (!note.empty()) requesters_->message("KARVO", QString::fromStdString(note));
    };
    if (!before) return sayNote();
    std::error_code ignored;
    if (state_->picture == *before) {
        std::filesystem::remove(rescue, ignored);  // nothing was replaced
        return sayNote();
    }
    const auto told = [&](auto shown) {
        return QString("%1 has replaced the picture that was open here, which is kept in %2.")
            .arg(shown(name), shown(rescue));
    };
    // The line keeps the whole names; the message shortens long ones.
    const QString line =
        told([](const std::string& n) { return QString::fromStdString(PrintableName(n)); });
    std::fprintf(stderr, "karvo: %s\n", line.toLocal8Bit().constData());
    requesters_->message("KARVO", told(Shown));
    sayNote();
}

}  // namespace karvo
