// The Windows side of what ends karvo-export: a console's Ctrl+C, Ctrl+Break and close
// (SetConsoleCtrlHandler) remove the temporaries being written, then end the run at once with
// the status Windows's own handler gives (STATUS_CONTROL_C_EXIT; wine 8's gives 0), running
// no clean-up in a process whose other threads stopped anywhere; a reader gone away is a
// failed write (ERROR_NO_DATA), no signal to ignore.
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
            TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
            return TRUE;
        default:
            break;
    }
    return FALSE;
}

}  // namespace

void PrepareForInterrupts() {
    SetConsoleCtrlHandler(OnConsoleEnd, TRUE);
}

}  // namespace karvo
