// Descriptors 0, 1 and 2 made sure of at start-up: the POSIX side, with /dev/null.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "files/standard_streams.h"

namespace karvo {

StandardStreams OpenStandardStreams() {
    StandardStreams streams;
    bool* const wasClosed[] = {&streams.inputWasClosed, &streams.outputWasClosed,
                               &streams.errorWasClosed};
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        *wasClosed[fd] = true;
        // The lowest free number is taken: fd itself, as those below it are open by now.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened != fd) {
            if (opened >= 0) ::close(opened);
            streams.ok = false;
            break;
        }
    }
    return streams;
}

}  // namespace karvo
