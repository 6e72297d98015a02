// Reading a file by path, without hanging on a pipe and without reading more than can be used.
#include "files/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "files/ansi_import.h"
#include "files/project_file.h"

namespace karvo {
namespace {

constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr int kLowestStep = -1;
constexpr int kHighestStep = 15;

struct OpenFile {
    int fd = -1;
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};

// Opens a regular file for reading. Non-blocking, so that a pipe standing at the path cannot
// hang the program here.
FileOutcome OpenRegular(const std::string& path, OpenFile& file, std::size_t& size) {
    file.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0) {
        const int error = errno;
        const bool missing =
            error == ENOENT || error == ENOTDIR || error == ELOOP || error == ENAMETOOLONG;
        return FileOutcome::Failure(std::strerror(error),
                                    missing ? FailureKind::Missing : FailureKind::Unreadable);
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) {
        return FileOutcome::Failure(std::strerror(errno), FailureKind::Unreadable);
    }
    if (!S_ISREG(info.st_mode)) {
        return FileOutcome::Failure("not a regular file", FailureKind::NotRegular);
    }
    size = static_cast<std::size_t>(info.st_size);
    return FileOutcome::Success();
}

// Appends bytes from the file until it ends or bytes holds limit of them. The buffer is made
// for the size the file is expected to have and one byte more, which tells a file that grew,
// and grows from there: a small file does not cost the limit's memory.
FileOutcome ReadUpTo(int fd, std::size_t limit, std::size_t expected,
                     std::vector<std::uint8_t>& bytes) {
    std::size_t got = bytes.size();
    std::size_t room = std::min(limit, std::max(got, expected) + 1);
    while (got < limit) {
        if (got == bytes.size()) {
            bytes.resize(room);
            room = std::min(limit, 2 * room);
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FileOutcome::Failure(std::strerror(errno), FailureKind::Unreadable);
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return FileOutcome::Success();
}

FileOutcome TooLarge() {
    return FileOutcome::Failure("larger than 64 MB, too large for ANSI art");
}

// The rest of an open file as ANSI art, after the bytes already read.
void ReadAnsiRest(int fd, std::size_t size, std::vector<std::uint8_t>& bytes, const Ramp& ramp,
                  OpenedPicture& opened) {
    opened.content = FileContent::AnsiArt;
    // One byte past the limit tells a file that grew since it was measured.
    if (size > kMaxAnsiFileBytes) {
        opened.outcome = TooLarge();
        return;
    }
    opened.outcome = ReadUpTo(fd, kMaxAnsiFileBytes + 1, size, bytes);
    if (!opened.outcome) return;
    if (bytes.size() > kMaxAnsiFileBytes) {
        opened.outcome = TooLarge();
        return;
    }
    opened.picture = std::make_unique<Picture>();
    opened.report = ReadAnsi(bytes, ramp, *opened.picture);
}

}  // namespace

bool LooksLikeProject(std::span<const std::uint8_t> bytes) {
    std::uint8_t first[kBytesPerCell] = {};
    std::copy_n(bytes.begin(), std::min(bytes.size(), kBytesPerCell), first);
    const auto step =
        static_cast<std::int32_t>(std::uint32_t{first[0]} | std::uint32_t{first[1]} << 8 |
                                  std::uint32_t{first[2]} << 16 | std::uint32_t{first[3]} << 24);
    if (step < kLowestStep || step > kHighestStep) return false;
    // Bytes 7, 11, 15 and 19: the top bytes of colours A to D.
    for (std::size_t top = 7; top < kBytesPerCell; top += 4) {
        if (first[top] != 0) return false;
    }
    return true;
}

bool IsProjectCell(const Cell& cell) {
    std::uint8_t bytes[kBytesPerCell];
    PutCell(bytes, cell);
    return LooksLikeProject(bytes);
}

Cell NearestProjectCell(const Cell& cell) {
    constexpr std::int32_t kColourBits = 0x00FFFFFF;
    return Cell{std::clamp<std::int32_t>(cell.step, kLowestStep, kHighestStep),
                cell.colourA & kColourBits, cell.colourB & kColourBits, cell.colourC & kColourBits,
                cell.colourD & kColourBits};
}

HeldProject HoldsProject(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return HeldProject::Unknown;
    if (!S_ISREG(info.st_mode) || info.st_size == 0) return HeldProject::None;
    std::uint8_t first[kBytesPerCell] = {};
    ssize_t n = ::pread(fd, first, sizeof first, 0);
    if (n < 0 && errno == EBADF) {
        // Open only for writing (">> file"): the same file, opened again to be read.
        OpenFile again;
        again.fd = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat same {};
        if (again.fd < 0 || ::fstat(again.fd, &same) != 0 || same.st_dev != info.st_dev ||
            same.st_ino != info.st_ino) {
            return HeldProject::Unknown;
        }
        n = ::pread(again.fd, first, sizeof first, 0);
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
    OpenFile file;
    file.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0) return HeldProject::Unknown;
    return HoldsProject(file.fd);
}

FileContent ContentOf(std::span<const std::uint8_t> bytes) {
    if (LooksLikeProject(bytes)) return FileContent::Project;
    if (bytes.size() >= sizeof kPngSignature &&
        std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin())) {
        return FileContent::PngImage;
    }
    return FileContent::AnsiArt;
}

OpenedPicture ReadAnsiFile(const std::string& path, const Ramp& ramp) {
    OpenedPicture opened;
    OpenFile file;
    std::size_t size = 0;
    opened.outcome = OpenRegular(path, file, size);
    if (!opened.outcome) return opened;
    std::vector<std::uint8_t> bytes;
    ReadAnsiRest(file.fd, size, bytes, ramp, opened);
    return opened;
}

OpenedPicture OpenPicture(const std::string& path, const Ramp& ramp) {
    OpenedPicture opened;
    OpenFile file;
    std::size_t size = 0;
    opened.outcome = OpenRegular(path, file, size);
    if (!opened.outcome) return opened;
    // As much as a project can use; the content is told from its first bytes.
    std::vector<std::uint8_t> bytes;
    opened.outcome = ReadUpTo(file.fd, kProjectFileBytes, size, bytes);
    if (!opened.outcome) return opened;
    opened.content = ContentOf(bytes);
    switch (opened.content) {
        case FileContent::Project:
            opened.picture = std::make_unique<Picture>();
            DecodeProject(bytes, *opened.picture);
            break;
        case FileContent::PngImage:
            opened.outcome = FileOutcome::Failure("is a PNG image, not a KARVO project",
                                                  FailureKind::NotAProject);
            break;
        case FileContent::AnsiArt:
            ReadAnsiRest(file.fd, size, bytes, ramp, opened);
            break;
    }
    return opened;
}

}  // namespace karvo
