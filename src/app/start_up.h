// What the window program's start differs in between systems: its arguments, as UTF-8 names,
// and where it says what it has to say before a window is open (the terminal on Linux, a
// message box on Windows, where karvo.exe has no console). start_up_posix.cpp and
// start_up_windows.cpp are its two sides.
#pragma once

#include <string>
#include <vector>

namespace karvo {

// The arguments after the program's name, once QApplication has taken its own out.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The help asked for (standard output), and a mistake on the command line (standard error).
void SayHelp(const std::string& text);
void SayMistake(const std::string& text);

}  // namespace karvo
