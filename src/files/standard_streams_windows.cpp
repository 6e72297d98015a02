// Descriptors 0, 1 and 2 made sure of at start-up: the Windows side. A program started without
// one of its standard handles gets NUL there. Standard output is binary, so that what is written
// to it is the file's bytes, never a line break turned into two.
#include <fcntl.h>
#include <io.h>

#include "files/standard_streams.h"
#include "files/system_windows.h"

namespace karvo {

StandardStreams OpenStandardStreams() {
    StandardStreams streams;
    bool* const wasClosed[] = {&streams.inputWasClosed, &streams.outputWasClosed,
                               &streams.errorWasClosed};
    const DWORD which[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int fd = 0; fd <= 2; ++fd) {
        if (windows::HandleOf(fd) != INVALID_HANDLE_VALUE) continue;
        *wasClosed[fd] = true;
        const int opened = _wopen(L"NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
        if (opened < 0 || _dup2(opened, fd) != 0) {
            if (opened >= 0) _close(opened);
            streams.ok = false;
            break;
        }
        _close(opened);
        SetStdHandle(which[fd], windows::HandleOf(fd));
    }
    _setmode(1, _O_BINARY);
    return streams;
}

}  // namespace karvo
