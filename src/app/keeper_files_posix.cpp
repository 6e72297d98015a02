// The POSIX side of what the picture keeper asks of the system.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/keeper_files.h"
#include "app/requesters.h"

namespace karvo {
namespace {

// The seconds and nanoseconds become one nanosecond count: tv_sec 2 with tv_nsec 5 gives
// 2000000005. The link flag can only be true for what lstat filled in.
FileStamp StampIn(const struct stat& info) {
    return FileStamp{.exists = true,
                     .link = S_ISLNK(info.st_mode),
                     .device = static_cast<std::uint64_t>(info.st_dev),
                     .inode = static_cast<std::uint64_t>(info.st_ino),
                     .size = static_cast<std::uint64_t>(info.st_size),
                     .modified = info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
}

}  // namespace

Stamp StampOf(const std::string& path) {
    Stamp result;
    struct stat info {};
    // lstat reports the name itself, and stat then reports where a link leads. For a dangling
    // link, name exists but leadsTo keeps its defaults. A failed call leaves its half at exists
    // false.
    if (::lstat(path.c_str(), &info) == 0) result.name = StampIn(info);
    if (::stat(path.c_str(), &info) == 0) result.leadsTo = StampIn(info);
    return result;
}

NameKind KindAt(const std::string& path) {
    struct stat at {};
    // stat follows links, so a link to a regular file counts as Regular, and a dangling one counts
    // as Nothing.
    if (::stat(path.c_str(), &at) != 0) return NameKind::Nothing;
    if (S_ISREG(at.st_mode)) return NameKind::Regular;
    return S_ISDIR(at.st_mode) ? NameKind::Folder : NameKind::Other;
}

Claimed Claim(const std::string& path) {
    // With O_CREAT and O_EXCL, the open fails with EEXIST when anything at all stands at the name,
    // a dangling link included.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return {false, errno == EEXIST, std::strerror(errno)};
    ::close(fd);
    return {true, false, {}};
}

std::string WhyNoFile(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return MessageName(path) + " is a folder";
    const std::string probe = path + ".probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return std::strerror(errno);
    const char bytes[64] = {};
    const bool written = ::write(fd, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes);
    // errno is kept here because close and unlink may overwrite it.
    const int saved = errno;
    ::close(fd);
    ::unlink(probe.c_str());
    // When the 64 bytes were written, the probe shows no cause, so a general text stands in for
    // one.
    return written ? "the lock file could not be written" : std::strerror(saved);
}

std::string RescueFolderOfTheUser() {
    return (QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/rescue")
        .toStdString();
}

}  // namespace karvo
