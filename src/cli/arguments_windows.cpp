// The Windows side of the command line: its UTF-16 text (GetCommandLineW, CommandLineToArgvW)
// in UTF-8, the core's names.
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include "cli/arguments.h"

namespace karvo {
namespace {

std::string Utf8(const wchar_t* wide) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string text(static_cast<std::size_t>(n - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), n, nullptr, nullptr);
    return text;
}

}  // namespace

Arguments ProgramArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return Arguments(argv, argv + argc);
    Arguments arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(Utf8(wide[i]));
    LocalFree(wide);
    return arguments;
}

QString ArgumentText(const std::string& argument) {
    return QString::fromStdString(argument);
}

std::string NameBytes(const QString& text) {
    return text.toStdString();
}

}  // namespace karvo
