// MainWindow's "file" menu: what its commands do (the command table gives each its item,
// label and key). A command the user chose that fails says so in one message naming the file
// and the reason; cancels and successes stay silent.
#include <QApplication>
#include <QCursor>
#include <filesystem>

#include "app/layout.h"
#include "app/main_window.h"
#include "files/ansi_import.h"
#include "files/export_formats.h"
#include "files/file_names.h"
#include "files/picture_file.h"
#include "files/project_file.h"

namespace karvo {
namespace {

const FileRequest kOpenRequest{"open file", "*.ast",
                               "*.ast;;ANSI file (*.ans *.ANS);;all files (*)"};
const FileRequest kSaveRequest{"save file", "*.ast", "*.ast"};

QString QStringOf(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Answered(const QString& answer, std::string_view extension) {
    return WithExtension(answer.toStdString(), extension);
}

// Why the export may not write to path, or empty: a loop of links (a plain file would take
// its place), a project where the links end.
std::string WhyNotExportedTo(const std::string& path) {
    std::error_code error;
    const std::string final = FinalPath(path, error);
    if (error) return error.message();
    // A project by what it holds, whatever its name: an export never writes over one.
    switch (HoldsProject(final)) {
        case HeldProject::Project: {
            std::error_code link;
            return std::filesystem::is_symlink(path, link)
                       ? "it leads to " + MessageName(final) + ", a KARVO project file"
                       : "it is a KARVO project file, which an export never writes over";
        }
        case HeldProject::Unknown:
            return "it cannot be read to tell whether it is a KARVO project file";
        case HeldProject::None:
            break;
    }
    if (const std::string project = LinkedProject(path); !project.empty()) {
        return "it leads to " + MessageName(project) + ", a project file";
    }
    return {};
}

}  // namespace

QString AboutText() {
    return QString("KARVO: Zindleworth :ANSI shader") + "\r\r" + kVersionText + "\r\r" +
           "KARVO is free to use and to share, and comes without any warranty." + "\r\r" +
           "for feedback and bug report:" + "\r" +
           "feedback@karvo.example.org (please, no unsolicited mail)";
}

void MainWindow::reportFailure(const std::string& what, const std::string& path,
                               const FileOutcome& outcome) {
    if (outcome) return;
    requesters_->message(
        "KARVO", QString("%1 %2: %3")
                     .arg(QString::fromStdString(what), QString::fromStdString(MessageName(path)),
                          QString::fromStdString(outcome.reason)));
}

bool MainWindow::mayReplace(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return true;
    const std::string name = std::filesystem::path(path).filename().string();
    return requesters_->confirmReplace(QString::fromStdString(MessageName(name)));
}

void MainWindow::exportAs(const ExportFormat& format) {
    // A snapshot of the picture is taken before the requester, as the window shows it now:
    // with a floating block laid, which stays floating. The writers draw what they need from it.
    std::unique_ptr<Picture> laid = session_->pictureAsLaid();
    const std::unique_ptr<const Picture> snapshot =
        laid ? std::move(laid) : std::make_unique<Picture>(state_->picture);
    const QString answer =
        requesters_->saveFile({QStringOf(format.menu.title), QStringOf(format.menu.defaultFile),
                               QStringOf(format.menu.pattern)});
    if (answer.isEmpty()) return;
    const std::string path = Answered(answer, format.extension);
    // Looked at before the question, and again after it: the file may change meanwhile.
    const auto refused = [&] {
        const std::string why = WhyNotExportedTo(path);
        if (!why.empty()) reportFailure("could not export", path, FileOutcome::Failure(why));
        return !why.empty();
    };
    if (refused() || !mayReplace(path) || refused()) return;
    const PngPixels pixels = kLayoutPixels[static_cast<std::size_t>(layout_)].pixels;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const FileOutcome outcome = format.write(path, {*snapshot, nullptr, pixels});
    QApplication::restoreOverrideCursor();
    reportFailure("could not export", path, outcome);
}

// A project or ANSI art, told apart by what the file holds; a PNG or JPEG image is refused,
// with a word on where images go. What reading ANSI art changed is returned, for the caller
// to say once it has said what came first.
std::string MainWindow::openProject(const std::string& path) {
    const OpenedPicture opened = OpenPicture(path, state_->tileTable.ramp);
    const std::string name = std::filesystem::path(path).filename().string();
    if (opened.outcome.kind == FailureKind::NotAProject) {
        const bool image =
            opened.content == FileContent::PngImage || opened.content == FileContent::JpegImage;
        requesters_->message(
            "KARVO", QString::fromStdString(MessageName(name) + " " + opened.outcome.reason) +
                         (image ? QString::fromUtf8("; images are shown over the Canvas with "
                                                    "\"reference image\u2026\" in the file menu")
                                : QString()));
        return {};
    }
    reportFailure("could not open", path, opened.outcome);
    if (!opened.outcome || !opened.picture) return {};
    state_->history.replaceAsStep(state_->picture, *opened.picture);
    session_->forget();
    redrawAll();
    if (opened.content != FileContent::AnsiArt) return {};
    return AnsiReportText(MessageName(name), opened.report);
}

// A floating block is never lost: what replaces the picture lays it first, and what writes
// the picture writes it as if laid, leaving it floating.

void MainWindow::newPicture() {
    session_->layFloating();
    session_->newPicture();
}

void MainWindow::openFile() {
    session_->layFloating();
    const QString answer = requesters_->openFile(kOpenRequest);
    if (answer.isEmpty()) return;
    const std::string note = openProject(answer.toStdString());
    if (!note.empty()) requesters_->message("KARVO", QString::fromStdString(note));
}

void MainWindow::saveFile() {
    const QString answer = requesters_->saveFile(kSaveRequest);
    if (answer.isEmpty()) return;
    const std::string path = Answered(answer, kProjectExtension);
    if (!mayReplace(path)) return;
    const std::unique_ptr<Picture> laid = session_->pictureAsLaid();
    const FileOutcome saved = SaveProject(path, laid ? *laid : state_->picture);
    keeper_.noteOwnWrite(path);  // saved as autosave.ast, it is no change on disk
    reportFailure("could not save", path, saved);
}

void MainWindow::about() {
    requesters_->message(kAboutTitle, AboutText().replace('\r', '\n'));
}

void MainWindow::eraseTemporaryFile() {
    const std::string path = AutosavePath();
    std::error_code error;
    if (!std::filesystem::remove(path, error) && error) {
        reportFailure("could not erase", path, FileOutcome::Failure(error.message()));
    }
}

}  // namespace karvo
