// Starts a program and prints the seconds until its window (the first top-level window
// mapped whose title starts with the given text) is shown, then ends the program. It waits
// on the X server's map notifications, so it takes no processor time from the start-up it
// measures. Usage: time_to_window TITLE-PREFIX PROGRAM [ARGUMENTS...]
#include <X11/Xlib.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

bool TitleStartsWith(Display* d, Window w, const char* prefix) {
    char* name = nullptr;
    if (!XFetchName(d, w, &name) || !name) return false;
    const bool match = std::strncmp(name, prefix, std::strlen(prefix)) == 0;
    XFree(name);
    return match;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: time_to_window TITLE-PREFIX PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "time_to_window: no display\n");
        return 1;
    }
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    double seconds = -1;
    const int fd = ConnectionNumber(d);
    while (seconds < 0) {
        if (XPending(d) == 0) {
            fd_set read;
            FD_ZERO(&read);
            FD_SET(fd, &read);
            timeval limit{30, 0};
            if (select(fd + 1, &read, nullptr, nullptr, &limit) <= 0) break;
            continue;
        }
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == MapNotify && TitleStartsWith(d, e.xmap.window, argv[1])) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                          .count();
        }
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(d);
    if (seconds < 0) {
        std::fprintf(stderr, "time_to_window: no window titled %s within 30 s\n", argv[1]);
        return 1;
    }
    std::printf("%.4f\n", seconds);
    return 0;
}
