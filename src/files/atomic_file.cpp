// The POSIX side of the atomic writer: a temporary file made beside the final name (never
// through a link), flushed to the disk, then renamed over the name, which replaces whatever
// entry stands there rather than writing through it.
#include "files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>

#include "files/file_names.h"

namespace karvo {
namespace {

constexpr char kLinkAtTheName[] = "is a link; nothing is written through it";
constexpr char kBecameALink[] = "became a link while it was written; nothing is written through it";

bool IsLink(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Names are only told apart, not kept secret: a name taken is tried again.
unsigned Seed() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return static_cast<unsigned>(now) ^ static_cast<unsigned>(::getpid()) << 16;
}

std::string NewName(const std::string& finalName, std::mt19937& random) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = finalName + ".";
    for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

// A new file beside the final name, with no name while it is written, so that a process
// killed meanwhile leaves nothing behind; mode as a new file of the process gets it (the
// umask applies). Where the file system has no such files, one with a name no other process
// holds, in name.
int MakeTemporary(const std::string& finalName, mode_t mode, std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(finalName).parent_path();
    const std::string where = folder.empty() ? std::string(".") : folder.string();
    // It gets its name through /proc, which a bare chroot may not have.
    if (::access("/proc/self/fd", F_OK) == 0) {
        const int unnamed = ::open(where.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (unnamed >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
            return unnamed;
        }
    }
    std::mt19937 random(Seed());
    for (int tries = 0; tries < 100; ++tries) {
        name = NewName(finalName, random);
        // O_EXCL makes the file new, and a link at the temporary's name is not followed.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The unnamed file's first name, beside the final one; empty, with errno, when none.
std::string NameTheTemporary(int fd, const std::string& finalName) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    std::mt19937 random(Seed());
    for (int tries = 0; tries < 100; ++tries) {
        std::string name = NewName(finalName, random);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            return name;
        }
        if (errno != EEXIST) return {};
    }
    errno = EEXIST;
    return {};
}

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
    final_ = path;
    if (links == LinkRule::Follow) {
        // The file the links end at, whether or not it is there yet: that is what is replaced.
        std::error_code error;
        final_ = FinalPath(path, error);
        if (error) {
            error_ = error.message();
            return;
        }
    }
    const bool exists = ::lstat(final_.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        error_ = std::strerror(EISDIR);
        return;
    }
    if (exists && !S_ISREG(info.st_mode)) {
        error_ = "not a regular file";  // changed since the look above
        return;
    }
    // A file the process may not write stays as it is, though its folder would let it go.
    if (exists && ::access(final_.c_str(), W_OK) != 0) {
        error_ = std::strerror(errno);
        return;
    }
    replacing_ = true;
    fd_ = MakeTemporary(final_, exists ? 0600 : 0666, temporary_);
    if (fd_ < 0) {
        error_ = std::strerror(errno);
        temporary_.clear();
        return;
    }
    ownFd_ = true;
    if (exists) {
        // Root saving a user's file leaves it the user's; elsewhere this fails and changes
        // nothing, and the new file is the process's, as any file it makes.
        if (::fchown(fd_, info.st_uid, info.st_gid) != 0) {
            // Not permitted.
        }
        if (::fchmod(fd_, info.st_mode & 07777) != 0) error_ = std::strerror(errno);
    }
}

AtomicFile::~AtomicFile() {
    discard();
}

void AtomicFile::discard() {
    if (ownFd_) ::close(fd_);
    ownFd_ = false;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

void AtomicFile::write(std::span<const std::uint8_t> bytes) {
    if (!error_.empty()) return;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = n < 0 ? std::strerror(errno) : "nothing could be written";
            return;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

FileOutcome AtomicFile::commit() {
    if (error_.empty()) finish();
    discard();  // what is still open, and a temporary that did not become the file
    return error_.empty() ? FileOutcome::Success() : FileOutcome::Failure(error_);
}

void AtomicFile::finish() {
    if (!replacing_) {
        // Written in place, or to standard output.
        if (ownFd_) {
            ownFd_ = false;
            if (::close(fd_) != 0) error_ = std::strerror(errno);
        }
        return;
    }
    // On the disk before the name leads to it: a crash then leaves the old file or the new.
    // A file system that cannot say (EINVAL) has nothing more to do.
    if (::fdatasync(fd_) != 0 && errno != EINVAL) {
        error_ = std::strerror(errno);
        return;
    }
    if (temporary_.empty()) {
        temporary_ = NameTheTemporary(fd_, final_);
        if (temporary_.empty()) {
            error_ = std::strerror(errno);
            return;
        }
    }
    ownFd_ = false;
    if (::close(fd_) != 0) {
        error_ = std::strerror(errno);
        return;
    }
    // A link put at the name meanwhile is left, and what it leads to with it.
    if (IsLink(final_)) {
        error_ = kBecameALink;
        return;
    }
    if (::rename(temporary_.c_str(), final_.c_str()) != 0) {
        error_ = std::strerror(errno);
        return;
    }
    temporary_.clear();  // it is the file now
}

}  // namespace karvo
