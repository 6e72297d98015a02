// The POSIX side of telling whether a file holds a project: stat(2), pread(2), and /proc for a
// file open only for writing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "files/picture_file.h"
#include "files/project_file.h"
#include "files/read_file.h"

namespace karvo {

HeldProject HoldsProject(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return HeldProject::Unknown;
    if (!S_ISREG(info.st_mode) || info.st_size == 0) return HeldProject::None;
    std::uint8_t first[kBytesPerCell] = {};
    ssize_t n = ::pread(fd, first, sizeof first, 0);
    if (n < 0 && errno == EBADF) {
        // Open only for writing (">> file"): the same file, opened again to be read.
        const Descriptor again(::open(("/proc/self/fd/" + std::to_string(fd)).c_str(),
                                      O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        struct stat same {};
        if (!again || ::fstat(again.get(), &same) != 0 || same.st_dev != info.st_dev ||
            same.st_ino != info.st_ino) {
            return HeldProject::Unknown;
        }
        n = ::pread(again.get(), first, sizeof first, 0);
    }
    if (n < 0) return HeldProject::Unknown;
    // A file emptied since it was measured holds nothing.
    if (n == 0) return HeldProject::None;
    return LooksLikeProject({first, static_cast<std::size_t>(n)}) ? HeldProject::Project
                                                                  : HeldProject::None;
}

HeldProject HoldsProject(const std::string& path) {
    struct stat info {};
    // Only a regular file is opened: opening a device can act on it, a pipe can wait. A name
    // that cannot be looked up (missing, a loop, a folder that may not be searched) cannot
    // be written either; the writer says why.
    if (::stat(path.c_str(), &info) != 0) return HeldProject::None;
    if (!S_ISREG(info.st_mode) || info.st_size == 0) return HeldProject::None;
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file) return HeldProject::Unknown;
    return HoldsProject(file.get());
}

}  // namespace karvo
