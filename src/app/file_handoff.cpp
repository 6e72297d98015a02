// The hand-off of a FILE to the window that holds this folder. A start sends the file's
// absolute path as its length (4 bytes, little-endian) and its bytes; the window answers
// one byte, taken or not, and opens the file once it has answered.
#include "app/file_handoff.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QLockFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "files/file_names.h"
#include "files/project_file.h"
#include "files/read_file.h"

namespace karvo {
namespace {

constexpr int kLengthBytes = 4;
// Longer than the kernel takes a path (PATH_MAX) is no file name.
constexpr std::uint32_t kMaxPathBytes = PATH_MAX;
constexpr char kTaken = 'y';
constexpr char kNotTaken = 'n';  // the window is ending
// A start under way reaches its window's socket within a second or two, even on a loaded
// machine; one that takes longer is showing a message.
constexpr int kStartWaitMs = 10000;
// A window busy with other starts is asked again this long, at this pace.
constexpr int kBusyWaitSeconds = 5;
constexpr int kBusyRetryMs = 50;
// The window answers from its event loop, which a long export holds for a moment.
constexpr int kAnswerMs = 10000;
// Starts served at once; one beyond them is closed unanswered, as if no window served.
constexpr int kMostConnections = 16;
// With no descriptor left, the next look at the queue.
constexpr int kRetryMs = 100;

std::uint32_t LengthOf(const QByteArray& head) {
    std::uint32_t length = 0;
    for (int i = kLengthBytes - 1; i >= 0; --i) {
        length = (length << 8) | static_cast<std::uint8_t>(head[i]);
    }
    return length;
}

QByteArray Message(const std::string& path) {
    QByteArray message(kLengthBytes, '\0');
    auto length = static_cast<std::uint32_t>(path.size());
    for (int i = 0; i < kLengthBytes; ++i, length >>= 8) {
        message[i] = static_cast<char>(length & 0xFF);
    }
    message.append(path.data(), static_cast<qsizetype>(path.size()));
    return message;
}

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

// QLockFile reads a lock it finds with a blocking open: a pipe at the name would hang the
// start there. Only nothing or a regular file is left to it.
bool LockMayBeRead(const std::string& path) {
    struct stat at {};
    return ::stat(path.c_str(), &at) != 0 || S_ISREG(at.st_mode);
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
        const std::size_t wanted = kLengthBytes + kMaxPathBytes - message_.size();
        const ssize_t n = ::recv(fd_.get(), chunk, std::min(sizeof(chunk), wanted), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) return end();  // the start has gone
        message_.append(chunk, n);
        if (message_.size() < kLengthBytes) return;
        const std::uint32_t length = LengthOf(message_.first(kLengthBytes));
        if (length == 0 || length > kMaxPathBytes) return end();
        if (message_.size() < kLengthBytes + static_cast<qsizetype>(length)) return;
        const QByteArray bytes = message_.mid(kLengthBytes, length);
        // A name with a NUL in it would open the shorter name before it.
        if (bytes.contains('\0')) return end();
        // Answered first: the file may open with a message, whose loop the start would wait on.
        const bool taken = window_.takesFiles();
        const char answer = taken ? kTaken : kNotTaken;
        const bool told = ::send(fd_.get(), &answer, 1, MSG_NOSIGNAL) == 1;
        end();
        if (!taken || !told) return;
        // The server is the context: a file handed over as the window ends opens nowhere.
        QTimer::singleShot(0, parent(),
                           [open = window_.open, path = bytes.toStdString()] { open(path); });
    }

    Descriptor fd_;
    const HandoffServer::Window& window_;  // the server's
    std::shared_ptr<int> live_;            // the server's count of connections
    QSocketNotifier* notifier_;            // a child: it goes with the connection
    QByteArray message_;
};

}  // namespace

QString HandoffSocketName() {
    struct stat folder {};
    if (::stat(".", &folder) != 0) return {};
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) return {};
    return QString("%1/karvo-%2-%3")
        .arg(runtime)
        .arg(static_cast<qulonglong>(folder.st_dev), 0, 16)
        .arg(static_cast<qulonglong>(folder.st_ino), 0, 16);
}

StartInFolder::StartInFolder() {
    const QString name = HandoffSocketName();
    if (name.isEmpty()) return;
    if (!LockMayBeRead((name + ".start").toStdString())) return;
    lock_ = std::make_unique<QLockFile>(name + ".start");
    lock_->setStaleLockTime(0);  // stale only when its process has gone
    if (!lock_->tryLock(kStartWaitMs)) lock_.reset();
}

StartInFolder::~StartInFolder() = default;

void StartInFolder::release() {
    lock_.reset();
}

namespace {

enum class Reply { Taken, NoWindow, Again, Failed };

struct Attempt {
    Reply reply;
    std::string why;  // for Again, what the window is doing; for Failed, what went wrong
};

constexpr const char* kBusy = "busy with other files";
const std::string kNoAnswer =
    "it did not answer within " + std::to_string(kAnswerMs / 1000) + " seconds";

// One offer of the message to the window at address.
Attempt Offer(const sockaddr_un& address, const QByteArray& message) {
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
            return {Reply::Failed, kNoAnswer};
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
        if (!WaitFor(client.get(), POLLIN, deadline)) return {Reply::Failed, kNoAnswer};
    }
}

}  // namespace

HandOffOutcome HandOff(const std::string& path) {
    const QString name = HandoffSocketName();
    if (name.isEmpty()) return {false, "there is no runtime folder for its socket", {}};
    std::error_code error;
    const std::string absolute = std::filesystem::absolute(path, error).string();
    if (error) return {false, error.message(), {}};
    if (absolute.size() > kMaxPathBytes) {
        return {false, "its name is longer than " + std::to_string(kMaxPathBytes) + " bytes", {}};
    }
    sockaddr_un address;
    if (!AddressOf(name.toStdString(), address)) {
        return {false,
                "the name of its socket is too long for a Unix socket (" +
                    std::to_string(sizeof(address.sun_path) - 1) + " bytes at most)",
                name.toStdString()};
    }
    const QByteArray message = Message(absolute);
    const QDeadlineTimer patience(kBusyWaitSeconds * 1000);
    bool told = false;
    for (;;) {
        const Attempt attempt = Offer(address, message);
        switch (attempt.reply) {
            case Reply::Taken:
                return {true, {}, {}};
            case Reply::NoWindow:
            case Reply::Failed:
                return {false, attempt.why, {}};
            case Reply::Again:
                break;
        }
        if (patience.hasExpired()) {
            return {false,
                    "it was still " + attempt.why + " after " + std::to_string(kBusyWaitSeconds) +
                        " seconds",
                    {}};
        }
        if (!told) {
            std::fprintf(stderr,
                         "karvo: %s waits for the window that holds this folder, which is %s\n",
                         PrintableName(path).c_str(), attempt.why.c_str());
            told = true;
        }
        QThread::msleep(kBusyRetryMs);
    }
}

qint64 FolderHolder() {
    const std::string path = AutosavePath() + ".lock";
    if (!LockMayBeRead(path)) return 0;
    QLockFile lock(QString::fromStdString(path));
    lock.setStaleLockTime(0);  // stale only when its process has gone
    if (lock.tryLock(0)) {
        lock.unlock();
        return 0;
    }
    qint64 pid = 0;
    QString host, program;
    if (lock.error() != QLockFile::LockFailedError || !lock.getLockInfo(&pid, &host, &program)) {
        return 0;
    }
    return std::max<qint64>(pid, 0);
}

HandoffServer::HandoffServer(Window window) : window_(std::move(window)) {
    if (!window_.holdsTheFolder) return;
    const QString name = HandoffSocketName();
    if (name.isEmpty()) return;
    path_ = name.toStdString();
    struct stat made {};
    const std::string why = Listen(path_, fd_, made);
    if (!why.empty()) {
        std::fprintf(stderr,
                     "karvo: a file opened later in this folder cannot be handed to this "
                     "window: %s\n",
                     why.c_str());
        return;
    }
    device_ = made.st_dev;
    inode_ = made.st_ino;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &HandoffServer::takeConnections);
}

HandoffServer::~HandoffServer() {
    if (fd_ < 0) return;
    notifier_->setEnabled(false);
    ::close(fd_);
    struct stat now {};
    if (::stat(path_.c_str(), &now) == 0 && now.st_dev == device_ && now.st_ino == inode_) {
        ::unlink(path_.c_str());
    }
}

void HandoffServer::takeConnections() {
    for (;;) {
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0 && errno == EINTR) continue;
        if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
            // The start waits in the queue; woken for it over and over, the loop would spin.
            notifier_->setEnabled(false);
            QTimer::singleShot(kRetryMs, this, [this] { notifier_->setEnabled(true); });
            return;
        }
        if (fd < 0) return;  // none waiting
        if (!PeerIsThisUser(fd) || *live_ >= kMostConnections) {
            ::close(fd);
            continue;
        }
        new Connection(fd, window_, live_, this);
    }
}

}  // namespace karvo
