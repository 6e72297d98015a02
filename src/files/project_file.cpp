#include "files/project_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <type_traits>
#include <utility>

#include "files/atomic_file.h"

namespace karvo {
namespace {

void PutInt(std::uint8_t* out, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    out[0] = static_cast<std::uint8_t>(v);
    out[1] = static_cast<std::uint8_t>(v >> 8);
    out[2] = static_cast<std::uint8_t>(v >> 16);
    out[3] = static_cast<std::uint8_t>(v >> 24);
}

std::int32_t GetInt(const std::uint8_t* in) {
    return static_cast<std::int32_t>(std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 |
                                     std::uint32_t{in[2]} << 16 | std::uint32_t{in[3]} << 24);
}

struct OpenFile {
    int fd;
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};

// Rows [first, first + count) of the file; out holds count * 81 * 20 bytes.
void EncodeRows(const Picture& picture, int first, int count, std::uint8_t* out) {
    const Cell* cell = &picture.cells()[static_cast<std::size_t>(first) * kPictureColumns];
    const Cell* end = cell + static_cast<std::size_t>(count) * kPictureColumns;
    for (; cell != end; ++cell, out += kBytesPerCell) {
        PutInt(out, cell->step);
        PutInt(out + 4, cell->colourA);
        PutInt(out + 8, cell->colourB);
        PutInt(out + 12, cell->colourC);
        PutInt(out + 16, cell->colourD);
    }
}

constexpr std::size_t kRowBytes = kPictureColumns * kBytesPerCell;  // 1620
constexpr int kRowsPerChunk = 40;                                   // about 64 KB a write

// On a little-endian machine the Cells in memory are already the bytes of the file, in the
// file's order, and a save is one write of them.
constexpr bool kCellsAreFileBytes = std::endian::native == std::endian::little &&
                                    sizeof(Cell) == kBytesPerCell &&
                                    std::is_trivially_copyable_v<Cell>;

// Where loads read the file: the Cells of a whole Picture, one set per thread, kept from load
// to load, since fresh memory costs a page fault for every page the read fills. When the file
// bytes are the Cells, a finished read trades places with the Picture's Cells, so a load
// copies nothing and the next one reads into the Picture's old memory.
Picture::Cells& LoadBuffer() {
    thread_local Picture::Cells buffer(std::size_t{kPictureColumns} * kPictureRows);
    return buffer;
}
static_assert(std::size_t{kPictureColumns} * kPictureRows * sizeof(Cell) >= kProjectFileBytes);
static_assert(!kCellsAreFileBytes ||
              std::size_t{kPictureColumns} * kPictureRows * sizeof(Cell) == kProjectFileBytes);

}  // namespace

std::vector<std::uint8_t> EncodeProject(const Picture& picture) {
    std::vector<std::uint8_t> bytes(kProjectFileBytes);
    EncodeRows(picture, 0, kPictureRows, bytes.data());
    return bytes;
}

void DecodeProject(std::span<const std::uint8_t> bytes, Picture& picture) {
    // A short file reads as if padded with zero bytes up to the full length.
    std::vector<std::uint8_t> padded;
    if (bytes.size() < kProjectFileBytes) {
        padded.assign(bytes.begin(), bytes.end());
        padded.resize(kProjectFileBytes, 0);
        bytes = padded;
    }
    if constexpr (kCellsAreFileBytes) {
        std::memcpy(picture.cells().data(), bytes.data(), kProjectFileBytes);
        return;
    }
    const std::uint8_t* in = bytes.data();
    for (Cell& cell : picture.cells()) {
        cell = {GetInt(in), GetInt(in + 4), GetInt(in + 8), GetInt(in + 12), GetInt(in + 16)};
        in += kBytesPerCell;
    }
}

FileOutcome LoadProject(const std::string& path, Picture& picture) {
    // Non-blocking, so that a pipe standing at the path cannot hang the program here.
    const OpenFile file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    const int fd = file.fd;
    if (fd < 0) return FileOutcome::Failure(std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0) return FileOutcome::Failure(std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return FileOutcome::Failure("not a regular file");
    Picture::Cells& read = LoadBuffer();
    auto* const bytes = reinterpret_cast<std::uint8_t*>(read.data());
    std::size_t got = 0;
    while (got < kProjectFileBytes) {
        const ssize_t n = ::read(fd, bytes + got, kProjectFileBytes - got);
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        // Any read error leaves the Picture as it was: nothing is decoded before the end.
        if (n < 0) return FileOutcome::Failure(std::strerror(errno));
        got += static_cast<std::size_t>(n);
    }
    if constexpr (kCellsAreFileBytes) {
        // A short file reads as if padded with zero bytes up to the full length.
        std::memset(bytes + got, 0, kProjectFileBytes - got);
        std::swap(picture.cells(), read);
        return FileOutcome::Success();
    }
    DecodeProject({bytes, got}, picture);
    return FileOutcome::Success();
}

FileOutcome SaveProject(const std::string& path, const Picture& picture) {
    AtomicFile file(path);
    if constexpr (kCellsAreFileBytes) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(picture.cells().data());
        file.write({bytes, kProjectFileBytes});
        return file.commit();
    }
    std::vector<std::uint8_t> chunk(kRowsPerChunk * kRowBytes);
    for (int row = 0; row < kPictureRows; row += kRowsPerChunk) {
        const int count = std::min(kRowsPerChunk, kPictureRows - row);
        EncodeRows(picture, row, count, chunk.data());
        file.write({chunk.data(), static_cast<std::size_t>(count) * kRowBytes});
    }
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
