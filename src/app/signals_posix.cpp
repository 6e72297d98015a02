// The POSIX side of the ends nobody asks for: SIGTERM, SIGHUP and SIGINT.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

#include "app/signals.h"

namespace karvo {
namespace {

// Shared by every CloseOnSignals: the handler writes into gPipe[1] and the notifier reads
// gPipe[0]; both are -1 until a constructor makes the pipe.
int gPipe[2] = {-1, -1};

// Does only a write, which is allowed in a signal handler, and puts errno back so the interrupted
// code sees its own. The write end is non-blocking, so a full pipe loses the byte instead of
// hanging.
void OnSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);
    errno = saved;
}

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

}  // namespace

CloseOnSignals::CloseOnSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    // The pipe is made once; if that fails nothing is hooked and the signals keep their default
    // action.
    if (gPipe[0] < 0 && ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* const notifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(gPipe[0], bytes, sizeof bytes) > 0) onSignal_();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes a system call the signal interrupts start again instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (const int s : kSignals) sigaction(s, &action, nullptr);
}

// Gives the three signals their default action back; the pipe stays open for a later instance.
CloseOnSignals::~CloseOnSignals() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int s : kSignals) sigaction(s, &action, nullptr);
}

}  // namespace karvo
