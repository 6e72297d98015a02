// The POSIX side of the writers' temporary: made beside the final name (never through a link),
// flushed to the disk, then renamed over the name, which replaces whatever entry stands there
// rather than writing through it, or given the name only where none stands.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>

#include "files/temporary_file.h"

namespace karvo {
namespace {

constexpr char kBecameALink[] = "became a link while it was written; nothing is written through it";

// Names are only told apart, not kept secret: a name taken is tried again.
unsigned Seed() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return static_cast<unsigned>(now) ^ static_cast<unsigned>(::getpid()) << 16;
}

// A new file beside the final name, with no name while it is written, so that a process
// killed meanwhile leaves nothing behind. Where the file system has no such files, one with a
// name no other process holds, in name.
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
        name = TemporaryNameBeside(finalName, random);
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
        std::string name = TemporaryNameBeside(finalName, random);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            return name;
        }
        if (errno != EEXIST) return {};
    }
    errno = EEXIST;
    return {};
}

// A link put at the name meanwhile is left, and what it leads to with it.
std::string Replace(const std::string& temporary, const std::string& target) {
    if (IsLink(target)) return kBecameALink;
    if (::rename(temporary.c_str(), target.c_str()) != 0) return std::strerror(errno);
    return {};
}

// A rename that replaces nothing, or where the file system has none, a second link. Never a
// plain rename, which would replace what came in the meantime.
std::string PublishNew(const std::string& temporary, const std::string& target) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return {};
    }
    if (errno == EEXIST) return kNameTaken;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return std::strerror(errno);
    if (::link(temporary.c_str(), target.c_str()) != 0) {
        return errno == EEXIST ? kNameTaken : std::strerror(errno);
    }
    ::unlink(temporary.c_str());
    return {};
}

}  // namespace

std::string WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? std::strerror(errno) : "nothing could be written";
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

TemporaryFile::TemporaryFile(std::string finalName, unsigned mode) : final_(std::move(finalName)) {
    fd_ = MakeTemporary(final_, static_cast<mode_t>(mode), name_);
    if (fd_ < 0) {
        error_ = std::strerror(errno);
        name_.clear();
    }
}

TemporaryFile::~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!name_.empty()) ::unlink(name_.c_str());
}

std::string TemporaryFile::publish(Publish how, const std::function<void()>& beforePublish) {
    if (!error_.empty()) return error_;
    const auto failed = [this](std::string why) { return error_ = std::move(why); };
    // On the disk before the name leads to it: a crash then leaves the old file or the new.
    // A file system that cannot say (EINVAL) has nothing more to do.
    if (::fdatasync(fd_) != 0 && errno != EINVAL) return failed(std::strerror(errno));
    if (name_.empty()) {
        name_ = NameTheTemporary(fd_, final_);
        if (name_.empty()) return failed(std::strerror(errno));
    }
    if (::close(std::exchange(fd_, -1)) != 0) return failed(std::strerror(errno));
    if (beforePublish) beforePublish();
    error_ = how == Publish::Replace ? Replace(name_, final_) : PublishNew(name_, final_);
    if (error_.empty()) name_.clear();  // it is the file now
    return error_;
}

}  // namespace karvo
