// The POSIX side of the atomic writer: what may be replaced, and how; the temporary itself is
// temporary_file_posix.cpp's.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/atomic_file.h"
#include "files/file_names.h"
#include "files/temporary_file.h"

namespace karvo {
namespace {

constexpr char kLinkAtTheName[] = "is a link; nothing is written through it";

}  // namespace

AtomicFile::AtomicFile(const std::string& path, WriteTarget target, LinkRule links) {
    if (target == WriteTarget::StandardOutput) {
        fd_ = STDOUT_FILENO;
        return;
    }
    if (links == LinkRule::NeverThroughALink && IsLink(path)) {
        error_ = kLinkAtTheName;
        return;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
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
    std::string final = path;
    if (links == LinkRule::Follow) {
        // The file the links end at, whether or not it is there yet: that is what is replaced.
        std::error_code error;
        final = FinalPath(path, error);
        if (error) {
            error_ = error.message();
            return;
        }
    }
    const bool exists = ::lstat(final.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        error_ = std::strerror(EISDIR);
        return;
    }
    if (exists && !S_ISREG(info.st_mode)) {
        error_ = "not a regular file";  // changed since the look above
        return;
    }
    // A file the process may not write stays as it is, though its folder would let it go.
    if (exists && ::access(final.c_str(), W_OK) != 0) {
        error_ = std::strerror(errno);
        return;
    }
    // Mode as a new file of the process gets it (the umask applies), or the old file's.
    temporary_ = std::make_unique<TemporaryFile>(final, exists ? 0600 : 0666);
    if (!temporary_->error().empty()) {
        error_ = temporary_->error();
        return;
    }
    if (exists) {
        // Root saving a user's file leaves it the user's; elsewhere this fails and changes
        // nothing, and the new file is the process's, as any file it makes.
        if (::fchown(temporary_->descriptor(), info.st_uid, info.st_gid) != 0) {
            // Not permitted.
        }
        if (::fchmod(temporary_->descriptor(), info.st_mode & 07777) != 0) {
            error_ = std::strerror(errno);
        }
    }
}

void AtomicFile::discard() {
    if (ownFd_) ::close(fd_);
    ownFd_ = false;
    temporary_.reset();
}

void AtomicFile::finish() {
    if (temporary_) {
        error_ = temporary_->publish(Publish::Replace);
        return;
    }
    // Written in place, or to standard output.
    if (ownFd_) {
        ownFd_ = false;
        if (::close(fd_) != 0) error_ = std::strerror(errno);
    }
}

}  // namespace karvo
