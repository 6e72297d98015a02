// The commands of the "file" menu, by item id. A command the user chose that fails says so
// in one message naming the file and the reason; cancels and successes stay silent.
#include <QApplication>
#include <QCursor>
#include <filesystem>

#include "app/ids.h"
#include "app/layout.h"
#include "app/main_window.h"
#include "files/export_formats.h"
#include "files/file_names.h"
#include "files/project_file.h"

namespace karvo {
namespace {

const FileRequest kOpenRequest{"open file", "*.ast", "*.ast"};
const FileRequest kSaveRequest{"save file", "*.ast", "*.ast"};
const FileRequest kAnsiRequest{"export ANSI file", "*.ANS", "ANSI file (*.ANS)|*.ANS"};
const FileRequest kPngRequest{"Save PNG", "*.PNG", "Portable Networks Graphic (*.PNG)|*.PNG"};

// The requester's answer as a standard string, passed through WithExtension with the format's
// extension; the result is the path that is written and the one named in any failure message.
std::string Answered(const QString& answer, std::string_view extension) {
    return WithExtension(answer.toStdString(), extension);
}

}  // namespace

// The About box's text, its parts joined by carriage returns; the About item turns each of them
// into a newline before the text is shown.
QString AboutText() {
    return QString("KARVO: Zindleworth :ANSI shader") + "\r\r" + kVersionText + "\r\r" +
           "KARVO is free to use and to share, and comes without any warranty." + "\r\r" +
           "for feedback and bug report:" + "\r" +
           "feedback@karvo.example.org (please, no unsolicited mail)";
}

void MainWindow::reportFailure(const std::string& what, const std::string& path,
                               const FileOutcome& outcome) {
    // A successful outcome shows nothing, so callers can pass every outcome here; a failure
    // becomes one message of the form "what name: reason", with the path as PrintableName renders
    // it.
    if (outcome) return;
    requesters_->message(
        "KARVO", QString("%1 %2: %3")
                     .arg(QString::fromStdString(what), QString::fromStdString(PrintableName(path)),
                          QString::fromStdString(outcome.reason)));
}

// An empty answer (a cancelled requester) writes nothing and reports nothing. A format that does
// not need the Canvas gets a null image pointer, and the snapshot stays empty.
void MainWindow::exportAs(const ExportFormat& format, const FileRequest& request) {
    // A snapshot of the Canvas is taken before the requester, as the Canvas stands now.
    Image snapshot;
    if (format.needsCanvas) snapshot = state_->canvas.image();
    const QString answer = requesters_->saveFile(request);
    if (answer.isEmpty()) return;
    const std::string path = Answered(answer, format.extension);
    // The wide window writes the alpha of its surface, which is opaque.
    const PngPixels pixels = layout_ == Layout::Wide ? PngPixels::Rgba : PngPixels::Rgb;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const FileOutcome outcome =
        format.write(path, {state_->picture, format.needsCanvas ? &snapshot : nullptr, pixels});
    // The wait cursor covers only the write, and it is restored before any failure message is
    // shown.
    QApplication::restoreOverrideCursor();
    reportFailure("could not export", path, outcome);
}

void MainWindow::runMenuCommand(int item) {
    switch (item) {
        case kMenuOpen: {
            const QString answer = requesters_->openFile(kOpenRequest);
            if (answer.isEmpty()) return;
            // Loading is handed the undo history as well as the path. A failure names the raw
            // answer, because no extension is added on opening.
            reportFailure("could not open", answer.toStdString(),
                          loadProject(answer.toStdString(), &state_->history));
            break;
        }
        case kMenuSave: {
            const QString answer = requesters_->saveFile(kSaveRequest);
            if (answer.isEmpty()) return;
            const std::string path = Answered(answer, kProjectExtension);
            reportFailure("could not save", path, SaveProject(path, state_->picture));
            break;
        }
        case kMenuQuit:
            // This only raises the flag; nothing is closed here.
            state_->quitFlag = true;
            break;
        case kMenuExportAnsi:
            exportAs(*FindExportFormat("ans"), kAnsiRequest);
            break;
        case kMenuAbout:
            requesters_->message(kAboutTitle, AboutText().replace('\r', '\n'));
            break;
        case kMenuExportPng:
            exportAs(*FindExportFormat("png"), kPngRequest);
            break;
        case kMenuEraseTemporaryFile: {
            const std::string path = AutosavePath();
            std::error_code error;
            // remove returns false both for a missing file and for a failure. Only a set error
            // code is reported, so erasing a file that is not there stays silent.
            if (!std::filesystem::remove(path, error) && error) {
                reportFailure("could not erase", path, FileOutcome::Failure(error.message()));
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace karvo
