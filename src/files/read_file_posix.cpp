// The POSIX side of reading a file: descriptors, open(2) and read(2).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/read_file.h"

namespace karvo {
namespace {

ReadError SystemError(int error) {
    ReadFailure kind = ReadFailure::Other;
    // Nothing that could be read stands there: the name leads nowhere.
    if (error == ENOENT || error == ENOTDIR || error == ELOOP || error == ENAMETOOLONG) {
        kind = ReadFailure::Missing;
    } else if (error == EACCES || error == EPERM) {
        kind = ReadFailure::Permission;
    }
    return {kind, std::strerror(error)};
}

// Calls read until buffer is full or the file ends; a call that a signal interrupted is made
// again. read gets where to put the bytes, how many are wanted, and how many came before.
template <class Read>
std::size_t Fill(std::span<std::uint8_t> buffer, ReadError& error, Read read) {
    std::size_t got = 0;
    while (got < buffer.size()) {
        const ssize_t n = read(buffer.data() + got, buffer.size() - got, static_cast<off_t>(got));
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = SystemError(errno);
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return got;
}

}  // namespace

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

Descriptor::~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
}

ReadError OpenForReading(const std::string& path, ReadableFile& file) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return SystemError(errno);
    file.descriptor = Descriptor(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) return SystemError(errno);
    if (!S_ISREG(info.st_mode)) return {ReadFailure::NotRegular, "not a regular file"};
    file.size = static_cast<std::uint64_t>(info.st_size);
    return {};
}

std::size_t ReadInto(const ReadableFile& file, std::span<std::uint8_t> buffer, ReadError& error) {
    return Fill(buffer, error,
                [fd = file.descriptor.get()](std::uint8_t* into, std::size_t n, off_t) {
                    return ::read(fd, into, n);
                });
}

std::size_t ReadStart(const ReadableFile& file, std::span<std::uint8_t> buffer, ReadError& error) {
    return Fill(buffer, error,
                [fd = file.descriptor.get()](std::uint8_t* into, std::size_t n, off_t at) {
                    return ::pread(fd, into, n, at);
                });
}

}  // namespace karvo
