// karvo and karvo-wide: one window each, in the layout the build of the executable names.
// The picture lives in autosave.ast of the current folder; a FILE given opens over it, in the
// window that already holds the folder when there is one.
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/file_handoff.h"
#include "app/main_window.h"
#include "app/requesters.h"
#include "app/signals.h"
#include "app/start_up.h"
#include "files/file_names.h"
#include "files/standard_streams.h"

namespace {

// The keeper of the window that is open, for the process's exit path.
karvo::PictureKeeper* gKeeper = nullptr;

// Qt ends the process with exit() when the display connection is lost; what runs on that
// path needs no display.
void SaveAtExit() {
    if (gKeeper && !gKeeper->ended()) gKeeper->endUnasked();
}

constexpr int kUsageStatus = 2;
constexpr const char* kUsage =
    "usage: %s [FILE]\n"
    "Opens the picture of the current folder, then FILE (a KARVO project or ANSI art) over it;\n"
    "a window that already holds this folder opens FILE instead.\n";

// The command line once Qt has taken its own options out: [--] [FILE].
struct Arguments {
    std::optional<std::string> file;
    bool help = false;
    std::optional<std::string> unexpected;  // the first argument that is none of these
};

Arguments ReadArguments(const std::vector<std::string>& arguments) {
    Arguments read;
    bool options = true;  // until "--"
    for (std::size_t i = 0; i < arguments.size() && !read.unexpected; ++i) {
        const std::string_view argument = arguments[i];
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "--help" || argument == "-h")) {
            read.help = true;
        } else if ((options && argument.size() > 1 && argument[0] == '-') || read.file) {
            read.unexpected = arguments[i];
        } else {
            read.file = std::string(argument);
        }
    }
    return read;
}

// FILE has not reached the window that holds the folder: said on stderr and in a message, and
// the start ends with status 1. A signal closes the message.
int TellNotHandedOver(const std::string& file, qint64 holder, const karvo::HandOffOutcome& handed) {
    const auto text = [&](const std::string& name, const std::string& named) {
        return QString(
                   "%1 could not be handed to the KARVO window that holds this folder "
                   "(process %2): %3%4.")
            .arg(QString::fromStdString(name))
            .arg(holder)
            .arg(QString::fromStdString(handed.why),
                 named.empty() ? QString() : ": " + QString::fromStdString(named));
    };
    QMessageBox box(QMessageBox::Warning, "KARVO",
                    text(karvo::MessageName(file),
                         handed.named.empty() ? std::string() : karvo::MessageName(handed.named)),
                    QMessageBox::Ok);
    // Before the line: whoever reads it may signal at once.
    const karvo::CloseOnSignals closeOnSignals([&box] { box.reject(); });
    const QString line = text(karvo::PrintableName(file), karvo::PrintableName(handed.named));
    std::fprintf(stderr, "karvo: %s\n", line.toLocal8Bit().constData());
    box.exec();
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // A closed descriptor 2 would go to the next file or socket opened, and Qt's warnings with it.
    if (!karvo::OpenStandardStreams().ok) return 1;
    QApplication app(argc, argv);
    QApplication::setApplicationName("karvo");  // the rescue folder: ~/.local/share/karvo
    const Arguments arguments = ReadArguments(karvo::ProgramArguments(argc, argv));
    const QByteArray program =
        QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLocal8Bit();
    const auto usage = [&] {
        std::vector<char> text(std::strlen(kUsage) + 2 * program.size() + 1);
        std::snprintf(text.data(), text.size(), kUsage, program.constData());
        return std::string(text.data());
    };
    if (arguments.unexpected) {
        karvo::SayMistake(program.toStdString() + ": unexpected argument " + *arguments.unexpected +
                          "\n" + usage());
        return kUsageStatus;
    }
    if (arguments.help) {
        karvo::SayHelp(usage());
        return 0;
    }
    const std::optional<std::string>& file = arguments.file;
    karvo::StartInFolder starting;
    if (file) {
        const karvo::HandOffOutcome handed = karvo::HandOff(*file);
        if (handed.taken) return 0;
        // Without a window in the folder, this start becomes it and opens FILE itself.
        if (const qint64 holder = karvo::FolderHolder(); holder > 0) {
            return TellNotHandedOver(*file, holder, handed);
        }
    }
    karvo::MainWindow window(karvo::Layout::KARVO_WINDOW_LAYOUT);
    if (window.refused()) return 1;
    const karvo::HandoffServer handoff(window.handoffWindow());
    starting.release();
    // A signal ends the program as the window's close request does, the exit save first.
    const karvo::CloseOnSignals closeOnSignals([&window] { window.endBySignal(); });
    gKeeper = &window.keeper();
    std::atexit(SaveAtExit);
    window.show();
    // In the first turn of the loop, over the window shown: its messages need it on screen.
    if (file) QTimer::singleShot(0, &window, [&] { window.openFromFileManager(*file); });
    app.exec();
    gKeeper = nullptr;
    return 0;
}
