// The hand-off of a FILE to the window that holds this folder. A start sends the file's
// absolute path as its length (4 bytes, little-endian) and its bytes; the window answers
// one byte, taken or not, and opens the file once it has answered.
#include "app/file_handoff.h"

#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "app/main_window.h"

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
constexpr int kConnectMs = 2000;
// The window answers from its event loop, which a long export holds for a moment.
constexpr int kAnswerMs = 10000;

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

int Remaining(const QDeadlineTimer& deadline) {
    return static_cast<int>(deadline.remainingTime());
}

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
    lock_ = std::make_unique<QLockFile>(name + ".start");
    lock_->setStaleLockTime(0);  // stale only when its process has gone
    if (!lock_->tryLock(kStartWaitMs)) lock_.reset();
}

StartInFolder::~StartInFolder() = default;

void StartInFolder::release() {
    lock_.reset();
}

bool HandOff(const std::string& path) {
    const QString name = HandoffSocketName();
    if (name.isEmpty()) return false;
    std::error_code error;
    const std::string absolute = std::filesystem::absolute(path, error).string();
    if (error || absolute.size() > kMaxPathBytes) return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kConnectMs)) return false;
    socket.write(Message(absolute));
    const QDeadlineTimer deadline(kAnswerMs);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(Remaining(deadline))) return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(Remaining(deadline))) return false;
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == kTaken;
}

HandoffServer::HandoffServer(MainWindow& window) : window_(window) {
    if (!window.keeper().locked()) return;
    const QString name = HandoffSocketName();
    if (name.isEmpty()) return;
    // The folder's lock is this window's, so a socket at the name is one that a window which
    // has gone left behind.
    QLocalServer::removeServer(name);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &HandoffServer::takeConnections);
    if (!server_.listen(name)) {
        std::fprintf(stderr,
                     "karvo: a file opened later in this folder cannot be handed to this "
                     "window: %s\n",
                     server_.errorString().toLocal8Bit().constData());
    }
}

HandoffServer::~HandoffServer() = default;

void HandoffServer::takeConnections() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        // A start that never finishes its message holds nothing for long.
        QTimer::singleShot(kAnswerMs, socket, [socket] { socket->abort(); });
        read(socket);
    }
}

void HandoffServer::read(QLocalSocket* socket) {
    if (socket->bytesAvailable() < kLengthBytes) return;
    const std::uint32_t length = LengthOf(socket->peek(kLengthBytes));
    if (length == 0 || length > kMaxPathBytes) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < kLengthBytes + static_cast<qint64>(length)) return;
    socket->skip(kLengthBytes);
    const QByteArray bytes = socket->read(length);
    // A name with a NUL in it would open the shorter name before it.
    if (bytes.contains('\0')) {
        socket->abort();
        return;
    }
    // Answered first: the file may open with a message, whose loop the start would wait on.
    const bool taken = !window_.finished() && !window_.keeper().ended();
    socket->putChar(taken ? kTaken : kNotTaken);
    socket->disconnectFromServer();
    if (!taken) return;
    QTimer::singleShot(0, &window_, [window = &window_, path = bytes.toStdString()] {
        window->openFromFileManager(path);
    });
}

}  // namespace karvo
