// The POSIX side of what ends karvo-export: signals. An interrupt takes the default action;
// the writers' temporaries have no name while they are written, so none is left.
#include "cli/interrupts.h"

#include <csignal>

namespace karvo {

void PrepareForInterrupts() {
    // EPIPE from the write, where SIGPIPE would end the run without a word.
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace karvo
