#include "files/new_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "files/file_names.h"

namespace karvo {
namespace {

constexpr const char* kTaken = "exists; not written over";

FileOutcome Errno() {
    return FileOutcome::Failure(std::strerror(errno));
}

// Gives the temporary the name only while no file has it, in one step of the system: a
// rename that replaces nothing, or where the file system has none, a second link. Never a
// plain rename, which would replace what came in the meantime. Empty on success.
std::string Publish(const std::string& temporary, const std::string& target) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return {};
    }
    if (errno == EEXIST) return kTaken;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return std::strerror(errno);
    if (::link(temporary.c_str(), target.c_str()) != 0) {
        return errno == EEXIST ? kTaken : std::strerror(errno);
    }
    ::unlink(temporary.c_str());
    return {};
}

}  // namespace

FileOutcome WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes,
                         const std::function<void()>& beforePublish) {
    std::error_code unreachable;
    const std::string target = FinalPath(path, unreachable);
    if (unreachable) return FileOutcome::Failure(unreachable.message());
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0) return FileOutcome::Failure(kTaken);
    if (errno != ENOENT) return Errno();

    const std::string folder = std::filesystem::path(target).parent_path().string();
    const std::string base = std::filesystem::path(target).filename().string();
    // Unique among the threads and processes writing beside it: the process, a count, the
    // time; O_EXCL settles the rest.
    static std::atomic<unsigned> count{0};
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".%d.%u.%llx", static_cast<int>(::getpid()), count++,
                      static_cast<unsigned long long>(
                          std::chrono::steady_clock::now().time_since_epoch().count()));
        temporary = folder + "/." + base + suffix;
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return Errno();
    }
    if (fd < 0) return Errno();
    std::string error;
    for (std::span<const std::uint8_t> rest = bytes; !rest.empty() && error.empty();) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) error = n < 0 ? std::strerror(errno) : "nothing could be written";
        if (n > 0) rest = rest.subspan(static_cast<std::size_t>(n));
    }
    if (error.empty() && ::fsync(fd) != 0) error = std::strerror(errno);
    if (::close(fd) != 0 && error.empty()) error = std::strerror(errno);
    if (error.empty()) {
        if (beforePublish) beforePublish();
        error = Publish(temporary, target);
    }
    if (!error.empty()) {
        ::unlink(temporary.c_str());
        return FileOutcome::Failure(error);
    }
    return FileOutcome::Success();
}

}  // namespace karvo
