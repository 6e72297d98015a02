// The hand-off of a FILE to the window that holds this folder: what both systems share (the
// message, one start at a time, the asking again while the window is busy).
#include "app/file_handoff.h"

#include <QDeadlineTimer>
#include <QLockFile>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/handoff_channel.h"
#include "app/keeper_files.h"
#include "files/file_names.h"
#include "files/project_file.h"

namespace karvo {
namespace handoff {
namespace {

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

}  // namespace

std::size_t Incoming::room() const {
    return kLengthBytes + kMaxPathBytes - static_cast<std::size_t>(message_.size());
}

Incoming::State Incoming::add(const char* bytes, std::size_t count) {
    message_.append(bytes, static_cast<qsizetype>(count));
    if (message_.size() < kLengthBytes) return State::More;
    const std::uint32_t length = LengthOf(message_.first(kLengthBytes));
    if (length == 0 || length > kMaxPathBytes) return State::Broken;
    if (message_.size() < kLengthBytes + static_cast<qsizetype>(length)) return State::More;
    // A name with a NUL in it would open the shorter name before it.
    if (message_.mid(kLengthBytes, length).contains('\0')) return State::Broken;
    return State::Complete;
}

std::string Incoming::path() const {
    return message_.mid(kLengthBytes, LengthOf(message_.first(kLengthBytes))).toStdString();
}

char Answer(const HandoffServer::Window& window) {
    return window.takesFiles() ? kTaken : kNotTaken;
}

void OpenLater(const HandoffServer::Window& window, QObject* server, const std::string& path) {
    QTimer::singleShot(0, server, [open = window.open, path] { open(path); });
}

std::string NoAnswer() {
    return "it did not answer within " + std::to_string(kAnswerMs / 1000) + " seconds";
}

}  // namespace handoff

namespace {

using namespace handoff;

// A start under way reaches its window's channel within a second or two, even on a loaded
// machine; one that takes longer is showing a message.
constexpr int kStartWaitMs = 10000;
// A window busy with other starts is asked again this long, at this pace.
constexpr int kBusyWaitSeconds = 5;
constexpr int kBusyRetryMs = 50;

// QLockFile reads a lock it finds with a blocking open: a pipe at the name would hang the
// start there. Only nothing or a regular file is left to it.
bool LockMayBeRead(const std::string& path) {
    const NameKind kind = KindAt(path);
    return kind == NameKind::Nothing || kind == NameKind::Regular;
}

}  // namespace

QString HandoffSocketName() {
    return ChannelName();
}

StartInFolder::StartInFolder() {
    const QString name = StartLockName();
    if (name.isEmpty()) return;
    if (!LockMayBeRead(name.toStdString())) return;
    lock_ = std::make_unique<QLockFile>(name);
    lock_->setStaleLockTime(0);  // stale only when its process has gone
    if (!lock_->tryLock(kStartWaitMs)) lock_.reset();
}

StartInFolder::~StartInFolder() = default;

void StartInFolder::release() {
    lock_.reset();
}

HandOffOutcome HandOff(const std::string& path) {
    const QString name = ChannelName();
    if (name.isEmpty()) return {false, "there is no runtime folder for its socket", {}};
    std::error_code error;
    // UTF-8 both ways, as the names are on every system.
    const std::u8string made =
        std::filesystem::absolute(std::u8string(path.begin(), path.end()), error).u8string();
    if (error) return {false, error.message(), {}};
    const std::string absolute(made.begin(), made.end());
    if (absolute.size() > kMaxPathBytes) {
        return {false, "its name is longer than " + std::to_string(kMaxPathBytes) + " bytes", {}};
    }
    if (std::string why = ChannelNameProblem(name); !why.empty()) {
        return {false, why, name.toStdString()};
    }
    const QByteArray message = Message(absolute);
    const QDeadlineTimer patience(kBusyWaitSeconds * 1000);
    bool told = false;
    for (;;) {
        const Attempt attempt = Offer(name, message);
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

}  // namespace karvo
