// Descriptors 0, 1 and 2 made sure of at start-up. While one of them is closed, the next file
// opened takes its number, and what is meant for the terminal lands in that file.
#pragma once

namespace karvo {

struct StandardStreams {
    bool ok = true;  // all three are open now
    bool inputWasClosed = false;
    bool outputWasClosed = false;  // what is meant for standard output then goes nowhere
    bool errorWasClosed = false;
};

// Opens /dev/null on each of the three that is closed, and says which were. Call it first in
// main(), before anything opens a file or starts a thread.
StandardStreams OpenStandardStreams();

}  // namespace karvo
