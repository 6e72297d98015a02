#include "files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

namespace karvo {

AtomicFile::AtomicFile(const std::string& path, WriteTarget target) {
    if (target == WriteTarget::StandardOutput) {
        fd_ = STDOUT_FILENO;
        return;
    }
    struct stat info {};
    const bool exists = ::stat(path.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
        // Renaming over a device or a pipe would put a plain file in its place.
        if (target == WriteTarget::ReplaceRegular) {
            error_ = "not a regular file";
            return;
        }
        fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ownFd_ = fd_ >= 0;
        if (fd_ < 0) error_ = std::strerror(errno);
        return;
    }
    const QString name = QFile::decodeName(path.c_str());
    if (QFile::encodeName(name).toStdString() != path) {
        // Qt would write a file of another name.
        error_ = "the name is not in this system's character encoding";
        return;
    }
    file_ = std::make_unique<QSaveFile>(name);
    // Callers write large chunks; a buffer in between would only copy them once more.
    if (!file_->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error_ = file_->errorString().toStdString();
        return;
    }
    // Root saving a user's file leaves it the user's; elsewhere this fails and changes nothing.
    if (exists && ::fchown(file_->handle(), info.st_uid, info.st_gid) != 0) {
        // Not permitted: the new file is the process's, as any file it makes.
    }
}

AtomicFile::~AtomicFile() {
    if (file_ && file_->isOpen()) file_->cancelWriting();
    if (ownFd_) ::close(fd_);
}

void AtomicFile::write(std::span<const std::uint8_t> bytes) {
    if (!error_.empty()) return;
    if (!file_) {
        writeTo(fd_, bytes);
        return;
    }
    // Straight to the temporary file's descriptor: a short write then shows its cause (a
    // full disk) in errno, where the device's own error would only say "Unknown error".
    writeTo(file_->handle(), bytes);
    if (!error_.empty()) file_->cancelWriting();
}

void AtomicFile::writeTo(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = n < 0 ? std::strerror(errno) : "nothing could be written";
            return;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

FileOutcome AtomicFile::commit() {
    if (!error_.empty()) return FileOutcome::Failure(error_);
    if (!file_) {
        if (ownFd_) {
            const int fd = fd_;
            ownFd_ = false;
            if (::close(fd) != 0) return FileOutcome::Failure(std::strerror(errno));
        }
        return FileOutcome::Success();
    }
    if (!file_->commit()) {
        error_ = file_->errorString().toStdString();
        return FileOutcome::Failure(error_);
    }
    return FileOutcome::Success();
}

}  // namespace karvo
