// The command line as karvo-export reads it: arguments_posix.cpp and arguments_windows.cpp
// are its two sides. Names are bytes on POSIX systems and UTF-16 on Windows, where they are
// turned into UTF-8, the core's names everywhere.
#pragma once

#include <QString>
#include <string>
#include <vector>

namespace karvo {

using Arguments = std::vector<std::string>;

// The program's arguments, its name first, as the names they are.
Arguments ProgramArguments(int argc, char** argv);

// An argument as text, and text back as the bytes of a name: a name that does not come back
// the same is not in the system's encoding.
QString ArgumentText(const std::string& argument);
std::string NameBytes(const QString& text);

}  // namespace karvo
