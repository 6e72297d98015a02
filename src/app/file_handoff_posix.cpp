// The POSIX side of the hand-off: a Unix socket in the user's runtime folder, readable and
// writable by its user only, whose peers are checked to be that user.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "app/handoff_channel.h"
#include "files/read_file.h"

namespace karvo {
namespace handoff {
namespace {

static_assert(kMaxPathBytes == PATH_MAX, "the longest path the kernel takes");

// With no descriptor left, the next look at the queue.
constexpr int kRetryMs = 100;

// The socket's address; false when the name is too long for one.
bool AddressOf(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The peer of a connected socket runs as this process's user.
bool PeerIsThisUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof(peer);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

// Until fd is ready for events, or the deadline passes (false).
bool WaitFor(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd watched{fd, events, 0};
        const int n = ::poll(&watched, 1, static_cast<int>(deadline.remainingTime()));
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

// A socket at path that takes connections, readable and writable by this user only: fd and
// the socket file's identity on success, else why not (and fd stays -1).
std::string Listen(const std::string& path, int& fd, struct stat& made) {
    sockaddr_un address;
    if (!AddressOf(path, address)) return "the name of its socket is too long";
    // The folder's lock is this window's, so a socket at the name is one that a window which
    // has gone left behind.
    ::unlink(path.c_str());
    Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket) return std::strerror(errno);
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        return std::strerror(errno);
    }
    if (::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::stat(path.c_str(), &made) != 0 ||
        ::listen(socket.get(), SOMAXCONN) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        return std::strerror(error);
    }
    fd = socket.release();
    return {};
}

// One start's connection to the server: its message read as it comes, answered, closed.
// It ends (and closes) after the answer, on a broken message, or when the time is up.
class Connection : public QObject {
  public:
    Connection(int fd, const HandoffServer::Window& window, std::shared_ptr<int> live,
               QObject* parent)
        : QObject(parent),
          fd_(fd),
          window_(window),
          live_(std::move(live)),
          notifier_(new QSocketNotifier(fd, QSocketNotifier::Read, this)) {
        ++*live_;
        connect(notifier_, &QSocketNotifier::activated, this, [this] { read(); });
        // A start that never finishes its message holds nothing for long.
        QTimer::singleShot(kAnswerMs, this, [this] { end(); });
    }

    // Before the descriptor closes: the notifier must not watch a closed descriptor.
    ~Connection() override {
        notifier_->setEnabled(false);
        --*live_;
    }

  private:
    void end() {
        notifier_->setEnabled(false);
        deleteLater();
    }

    void read() {
        char chunk[4096];
        const ssize_t n = ::recv(fd_.get(), chunk, std::min(sizeof(chunk), message_.room()), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) return end();  // the start has gone
        const Incoming::State state = message_.add(chunk, static_cast<std::size_t>(n));
        if (state == Incoming::State::More) return;
        if (state == Incoming::State::Broken) return end();
        const char answer = Answer(window_);
        const bool told = ::send(fd_.get(), &answer, 1, MSG_NOSIGNAL) == 1;
        end();
        if (answer == kTaken && told) OpenLater(window_, parent(), message_.path());
    }

    Descriptor fd_;
    const HandoffServer::Window& window_;  // the server's
    std::shared_ptr<int> live_;            // the server's count of connections
    QSocketNotifier* notifier_;            // a child: it goes with the connection
    Incoming message_;
};

}  // namespace

QString ChannelName() {
    struct stat folder {};
    if (::stat(".", &folder) != 0) return {};
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) return {};
    return QString("%1/karvo-%2-%3")
        .arg(runtime)
        .arg(static_cast<qulonglong>(folder.st_dev), 0, 16)
        .arg(static_cast<qulonglong>(folder.st_ino), 0, 16);
}

QString StartLockName() {
    const QString channel = ChannelName();
    return channel.isEmpty() ? QString() : channel + ".start";
}

std::string ChannelNameProblem(const QString& channel) {
    sockaddr_un address;
    if (AddressOf(channel.toStdString(), address)) return {};
    return "the name of its socket is too long for a Unix socket (" +
           std::to_string(sizeof(address.sun_path) - 1) + " bytes at most)";
}

Attempt Offer(const QString& channel, const QByteArray& message) {
    sockaddr_un address;
    AddressOf(channel.toStdString(), address);
    const Descriptor client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!client) return {Reply::Failed, std::strerror(errno)};
    while (::connect(client.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) !=
           0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return {Reply::Again, kBusy};  // its queue is full
        if (errno == ENOENT || errno == ECONNREFUSED) {
            return {Reply::NoWindow, "nothing answers at its socket"};
        }
        return {Reply::Failed, std::strerror(errno)};
    }
    if (!PeerIsThisUser(client.get())) return {Reply::Failed, "its socket is another user's"};
    const QDeadlineTimer deadline(kAnswerMs);
    for (qsizetype sent = 0; sent < message.size();) {
        const ssize_t n = ::send(client.get(), message.constData() + sent,
                                 static_cast<std::size_t>(message.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) {
            return {Reply::Again, kBusy};  // closed unanswered: it serves all it may at once
        } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return {Reply::Failed, std::strerror(errno)};
        } else if (!WaitFor(client.get(), POLLOUT, deadline)) {
            return {Reply::Failed, NoAnswer()};
        }
    }
    for (;;) {
        char answer = 0;
        const ssize_t n = ::recv(client.get(), &answer, 1, 0);
        if (n == 1)
            return answer == kTaken ? Attempt{Reply::Taken, {}} : Attempt{Reply::Again, "closing"};
        if (n == 0 || errno == ECONNRESET) return {Reply::Again, kBusy};
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return {Reply::Failed, std::strerror(errno)};
        }
        if (!WaitFor(client.get(), POLLIN, deadline)) return {Reply::Failed, NoAnswer()};
    }
}

}  // namespace handoff

using namespace handoff;

class HandoffServer::Listener {
  public:
    Listener(HandoffServer& server, int fd, std::string path, const struct stat& made)
        : server_(server),
          fd_(fd),
          path_(std::move(path)),
          device_(made.st_dev),
          inode_(made.st_ino),
          notifier_(new QSocketNotifier(fd, QSocketNotifier::Read, &server)) {
        QObject::connect(notifier_, &QSocketNotifier::activated, &server,
                         [this] { takeConnections(); });
    }

    ~Listener() {
        notifier_->setEnabled(false);
        ::close(fd_);
        struct stat now {};
        if (::stat(path_.c_str(), &now) == 0 && now.st_dev == device_ && now.st_ino == inode_) {
            ::unlink(path_.c_str());
        }
    }

  private:
    void takeConnections() {
        for (;;) {
            const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0 && errno == EINTR) continue;
            if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
                // The start waits in the queue; woken for it over and over, the loop would spin.
                notifier_->setEnabled(false);
                QTimer::singleShot(kRetryMs, &server_, [this] { notifier_->setEnabled(true); });
                return;
            }
            if (fd < 0) return;  // none waiting
            if (!PeerIsThisUser(fd) || *server_.live_ >= kMostConnections) {
                ::close(fd);
                continue;
            }
            new Connection(fd, server_.window_, server_.live_, &server_);
        }
    }

    HandoffServer& server_;
    int fd_;
    // The socket file this server made, removed at the end only if it still stands there.
    std::string path_;
    dev_t device_;
    ino_t inode_;
    QSocketNotifier* notifier_;  // the server's child
};

HandoffServer::HandoffServer(Window window) : window_(std::move(window)) {
    if (!window_.holdsTheFolder) return;
    const QString name = ChannelName();
    if (name.isEmpty()) return;
    const std::string path = name.toStdString();
    int fd = -1;
    struct stat made {};
    const std::string why = Listen(path, fd, made);
    if (!why.empty()) {
        std::fprintf(stderr,
                     "karvo: a file opened later in this folder cannot be handed to this "
                     "window: %s\n",
                     why.c_str());
        return;
    }
    listener_ = std::make_unique<Listener>(*this, fd, path, made);
}

HandoffServer::~HandoffServer() = default;

}  // namespace karvo
