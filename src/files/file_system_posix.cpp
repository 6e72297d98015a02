// The POSIX side of names and open files: lstat(2), stat(2), fstat(2), and /proc for the name
// of an open file.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "files/file_system.h"

namespace karvo {

// stat follows links, so a link and its target give equal identities; a missing name or any other
// stat failure gives nullopt.
std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino)};
}

bool IsLink(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

NameHolds LookAtName(const std::string& path, std::error_code& error) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        // A missing part of the name counts as Nothing with error left untouched; any other errno,
        // such as EACCES, is reported as well.
        if (errno == ENOENT || errno == ENOTDIR) return NameHolds::Nothing;
        error.assign(errno, std::generic_category());
        return NameHolds::Nothing;
    }
    return S_ISLNK(info.st_mode) ? NameHolds::Link : NameHolds::SomethingElse;
}

std::filesystem::path LinkTarget(const std::string& path, std::error_code& error) {
    return std::filesystem::read_symlink(path, error);
}

std::optional<OpenFileFacts> FactsOf(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    return OpenFileFacts{S_ISREG(info.st_mode), static_cast<std::uint64_t>(info.st_size),
                         FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                                      static_cast<std::uint64_t>(info.st_ino)}};
}

// readlink does not end the text with a zero and cuts a long name silently, so a result that fills
// all 4096 bytes may be cut and gives empty. Where /proc is absent the name is also empty.
std::string NameOf(int fd) {
    std::array<char, 4096> name{};
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(self.c_str(), name.data(), name.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= name.size()) return {};
    return {name.data(), static_cast<std::size_t>(n)};
}

}  // namespace karvo
