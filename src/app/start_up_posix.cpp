// The POSIX side of the start: the arguments are the bytes of argv, and the terminal is told.
#include <cstdio>

#include "app/start_up.h"

namespace karvo {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

void SayHelp(const std::string& text) {
    std::fputs(text.c_str(), stdout);
}

void SayMistake(const std::string& text) {
    std::fputs(text.c_str(), stderr);
}

}  // namespace karvo
