// What ends karvo-export from outside: interrupts_posix.cpp and interrupts_windows.cpp are its
// two sides.
#pragma once

namespace karvo {

// A reader of standard output that went away (| head) makes the next write fail, a failure
// with its line and exit 1, never an end without a word. An interrupt (Ctrl+C, and on
// Windows Ctrl+Break and a console closed) ends the run and leaves no temporary file.
void PrepareForInterrupts();

}  // namespace karvo
