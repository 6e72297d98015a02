// The Windows side of what ends karvo-export: a console's Ctrl+C, Ctrl+Break and close
// (SetConsoleCtrlHandler) remove the temporaries being written, then end the run as the
// system does; a reader gone away is a failed write (ERROR_NO_DATA), no signal to ignore.
#include <windows.h>

#include "cli/interrupts.h"
#include "files/system_windows.h"

namespace karvo {
namespace {

BOOL WINAPI OnConsoleEnd(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            windows::RemoveTemporariesNow();
            break;
        default:
            break;
    }
    return FALSE;  // the system's own handler ends the process
}

}  // namespace

void PrepareForInterrupts() {
    SetConsoleCtrlHandler(OnConsoleEnd, TRUE);
}

}  // namespace karvo
