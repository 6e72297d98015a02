// The Windows side of the start: the arguments as the system has them in UTF-16 (Qt's list,
// its own options taken out), and a message box for what a terminal would be told. The
// Start-menu entry and the file types start the program with --in-documents first: a
// program started by the shell has no folder of its own (Program Files or system32 is not
// writable), so it keeps its picture in the user's Documents folder.
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QStandardPaths>
#include <QStringList>
#include <cstdlib>

#include "app/start_up.h"

namespace karvo {

std::vector<std::string> ProgramArguments(int, char**) {
    const QStringList all = QCoreApplication::arguments();
    qsizetype first = 1;
    if (all.size() > first && all[first] == "--in-documents") {
        ++first;
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (documents.isEmpty() || !QDir().mkpath(documents) || !QDir::setCurrent(documents)) {
            SayMistake("KARVO cannot start in the Documents folder (" +
                       QDir::toNativeSeparators(documents).toStdString() +
                       "), where it keeps the picture.");
            std::exit(1);
        }
    }
    std::vector<std::string> arguments;
    for (qsizetype i = first; i < all.size(); ++i) arguments.push_back(all[i].toStdString());
    return arguments;
}

void SayHelp(const std::string& text) {
    QMessageBox::information(nullptr, "KARVO", QString::fromStdString(text));
}

void SayMistake(const std::string& text) {
    QMessageBox::warning(nullptr, "KARVO", QString::fromStdString(text));
}

}  // namespace karvo
