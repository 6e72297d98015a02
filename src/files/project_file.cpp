#include "files/project_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "files/atomic_file.h"

namespace karvo {
namespace {

struct OpenFile {
    int fd;
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};

// What the first bytes say the file is, when they plainly say it is not a project.
const char* OtherFormatOf(std::span<const std::uint8_t> bytes) {
    constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= sizeof kPngSignature &&
        std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin())) {
        return "a PNG image";
    }
    if (bytes.size() >= 2 && bytes[0] == 0x1B && bytes[1] == '[') return "an ANSI file";
    return nullptr;
}

}  // namespace

std::vector<std::uint8_t> EncodeProject(const Picture& picture) {
    std::vector<std::uint8_t> bytes(kProjectFileBytes);
    std::uint8_t* out = bytes.data();
    for (const Cell& cell : picture.cells()) {
        PutCell(out, cell);
        out += kBytesPerCell;
    }
    return bytes;
}

void DecodeProject(std::span<const std::uint8_t> bytes, Picture& picture) {
    // A short file reads as if padded with zero bytes up to the full length: the Cells it
    // holds whole straight from it, the one it cuts from a zero-padded copy, the rest zero.
    bytes = bytes.first(std::min(bytes.size(), kProjectFileBytes));
    const std::size_t whole = bytes.size() / kBytesPerCell;
    Picture::Cells& cells = picture.cells();
    for (std::size_t i = 0; i < whole; ++i) cells[i] = GetCell(bytes.data() + i * kBytesPerCell);
    if (whole == cells.size()) return;
    std::uint8_t cut[kBytesPerCell] = {};
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(whole * kBytesPerCell), bytes.end(), cut);
    cells[whole] = GetCell(cut);
    std::fill(cells.begin() + static_cast<std::ptrdiff_t>(whole) + 1, cells.end(), Cell{});
}

FileOutcome LoadProject(const std::string& path, Picture& picture, OtherFormats others) {
    // Non-blocking, so that a pipe standing at the path cannot hang the program here.
    const OpenFile file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    const int fd = file.fd;
    if (fd < 0) {
        const int error = errno;
        // Nothing that could be read stands there: the name leads nowhere.
        const bool missing =
            error == ENOENT || error == ENOTDIR || error == ELOOP || error == ENAMETOOLONG;
        return FileOutcome::Failure(std::strerror(error),
                                    missing ? FailureKind::Missing : FailureKind::Unreadable);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return FileOutcome::Failure(std::strerror(errno), FailureKind::Unreadable);
    }
    if (!S_ISREG(info.st_mode)) {
        return FileOutcome::Failure("not a regular file", FailureKind::NotRegular);
    }
    // Not zeroed first: only the bytes read are decoded, and zeroing 1.6 MB of new memory
    // costs as much as the read itself.
    const auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kProjectFileBytes);
    std::size_t got = 0;
    while (got < kProjectFileBytes) {
        const ssize_t n = ::read(fd, bytes.get() + got, kProjectFileBytes - got);
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        // Any read error leaves the Picture as it was: nothing is decoded before the end.
        if (n < 0) return FileOutcome::Failure(std::strerror(errno), FailureKind::Unreadable);
        got += static_cast<std::size_t>(n);
    }
    const std::span<const std::uint8_t> read(bytes.get(), got);
    if (others == OtherFormats::Refuse) {
        if (const char* other = OtherFormatOf(read)) {
            return FileOutcome::Failure(std::string("is ") + other + ", not a KARVO project",
                                        FailureKind::NotAProject);
        }
    }
    DecodeProject(read, picture);
    return FileOutcome::Success();
}

FileOutcome SaveProject(const std::string& path, const Picture& picture) {
    AtomicFile file(path);
    file.write(EncodeProject(picture));
    return file.commit();
}

std::string AutosavePath() {
    std::error_code error;
    std::string dir = std::filesystem::current_path(error).string();
    if (error) return "autosave.ast";
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir + "autosave.ast";
}

}  // namespace karvo
