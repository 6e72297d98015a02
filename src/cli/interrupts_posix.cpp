// The POSIX side of what ends karvo-export: signals. An interrupt takes the default action;
// the writers' temporaries have no name while they are written, so none is left.
#include <csignal>

#include "cli/interrupts.h"

namespace karvo {

void PrepareForInterrupts() {
    // EPIPE from the write, where SIGPIPE would end the run without a word.
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace karvo
