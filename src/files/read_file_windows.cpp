// The Windows side of reading a file: CreateFileW and ReadFile on C runtime descriptors. Only a
// regular file on a disk is read (GetFileType is FILE_TYPE_DISK, and it is not a folder); a
// pipe busy at the name is refused at once, never waited for.
#include <fcntl.h>
#include <io.h>

#include <algorithm>

#include "files/read_file.h"
#include "files/system_windows.h"

namespace karvo {
namespace {

ReadError SystemError(DWORD error) {
    ReadFailure kind = ReadFailure::Other;
    // Nothing that could be read stands there: the name leads nowhere.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        error == ERROR_INVALID_NAME || error == ERROR_FILENAME_EXCED_RANGE ||
        error == ERROR_DIRECTORY || error == ERROR_CANT_RESOLVE_FILENAME) {
        kind = ReadFailure::Missing;
    } else if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
        kind = ReadFailure::Permission;
    }
    return {kind, windows::Words(error)};
}

// Reads until buffer is full or the file ends, from the file's offset or from at.
std::size_t Fill(HANDLE file, std::span<std::uint8_t> buffer, ReadError& error,
                 const std::uint64_t* at) {
    std::size_t got = 0;
    while (got < buffer.size()) {
        const DWORD wanted =
            static_cast<DWORD>(std::min<std::size_t>(buffer.size() - got, 1u << 30));
        OVERLAPPED where{};
        if (at) {
            const std::uint64_t offset = *at + got;
            where.Offset = static_cast<DWORD>(offset);
            where.OffsetHigh = static_cast<DWORD>(offset >> 32);
        }
        DWORD n = 0;
        if (!ReadFile(file, buffer.data() + got, wanted, &n, at ? &where : nullptr)) {
            const DWORD why = GetLastError();
            if (why == ERROR_HANDLE_EOF) break;
            error = SystemError(why);
            break;
        }
        if (n == 0) break;
        got += n;
    }
    return got;
}

}  // namespace

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) _close(fd_);
        fd_ = other.release();
    }
    return *this;
}

Descriptor::~Descriptor() {
    if (fd_ >= 0) _close(fd_);
}

ReadError OpenForReading(const std::string& path, ReadableFile& file) {
    // Backup semantics open a folder too, so that it is told apart from a file not there.
    const HANDLE handle = CreateFileW(windows::Wide(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return SystemError(GetLastError());
    file.descriptor = Descriptor(windows::DescriptorOf(handle, _O_RDONLY));
    if (!file.descriptor) return {ReadFailure::Other, "no descriptor for the file"};
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(handle) != FILE_TYPE_DISK)
        return {ReadFailure::NotRegular, "not a regular file"};
    if (!GetFileInformationByHandle(handle, &info)) return SystemError(GetLastError());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        return {ReadFailure::NotRegular, "not a regular file"};
    }
    file.size = std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
    return {};
}

std::size_t ReadInto(const ReadableFile& file, std::span<std::uint8_t> buffer, ReadError& error) {
    return Fill(windows::HandleOf(file.descriptor.get()), buffer, error, nullptr);
}

std::size_t ReadStart(const ReadableFile& file, std::span<std::uint8_t> buffer, ReadError& error) {
    // A read at an offset moves a file's offset on Windows: it is put back.
    const HANDLE handle = windows::HandleOf(file.descriptor.get());
    LARGE_INTEGER offset{};
    if (!SetFilePointerEx(handle, {}, &offset, FILE_CURRENT)) {
        error = SystemError(GetLastError());
        return 0;
    }
    const std::uint64_t start = 0;
    const std::size_t got = Fill(handle, buffer, error, &start);
    SetFilePointerEx(handle, offset, nullptr, FILE_BEGIN);
    return got;
}

}  // namespace karvo
