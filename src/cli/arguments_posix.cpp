// The POSIX side of the command line: the bytes of argv, in the locale's encoding.
#include "cli/arguments.h"

namespace karvo {

Arguments ProgramArguments(int argc, char** argv) {
    return Arguments(argv, argv + argc);
}

QString ArgumentText(const std::string& argument) {
    return QString::fromLocal8Bit(argument);
}

std::string NameBytes(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

}  // namespace karvo
