// The Windows side of telling whether a file holds a project: only a regular file on a disk is
// opened and read; a handle open only for writing is opened again to be read (ReOpenFile).
#include "files/picture_file.h"
#include "files/project_file.h"
#include "files/system_windows.h"

namespace karvo {
namespace {

// The first bytes from the start, the handle's offset put back: the count, or -1.
long ReadFirst(HANDLE file, std::uint8_t* into, DWORD n, DWORD& why) {
    LARGE_INTEGER offset{};
    if (!SetFilePointerEx(file, {}, &offset, FILE_CURRENT)) {
        why = GetLastError();
        return -1;
    }
    OVERLAPPED start{};
    DWORD got = 0;
    const bool read = ReadFile(file, into, n, &got, &start);
    why = read ? 0 : GetLastError();
    SetFilePointerEx(file, offset, nullptr, FILE_BEGIN);
    if (!read) return why == ERROR_HANDLE_EOF ? 0 : -1;
    return static_cast<long>(got);
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

HeldProject HeldOn(HANDLE file) {
    if (GetFileType(file) != FILE_TYPE_DISK) return HeldProject::None;
    // What every handle on a file can say (wine's on the files of a Linux shell can say no
    // more); its identity only matters to a handle that must be opened again.
    FILE_STANDARD_INFO standard{};
    if (!GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard)) {
        return HeldProject::Unknown;
    }
    if (standard.Directory || standard.EndOfFile.QuadPart == 0) return HeldProject::None;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool identified = GetFileInformationByHandle(file, &info);
    std::uint8_t first[kBytesPerCell] = {};
    DWORD why = 0;
    long n = ReadFirst(file, first, sizeof first, why);
    if (n < 0 && why == ERROR_ACCESS_DENIED && identified) {
        // Open only for writing (">> file"): the same file, opened again to be read.
        const HANDLE again = ReOpenFile(file, GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
        if (again == INVALID_HANDLE_VALUE) return HeldProject::Unknown;
        BY_HANDLE_FILE_INFORMATION same{};
        if (GetFileInformationByHandle(again, &same) && SameFile(info, same)) {
            n = ReadFirst(again, first, sizeof first, why);
        }
        CloseHandle(again);
    }
    if (n < 0) return HeldProject::Unknown;
    // A file emptied since it was measured holds nothing.
    if (n == 0) return HeldProject::None;
    return LooksLikeProject({first, static_cast<std::size_t>(n)}) ? HeldProject::Project
                                                                  : HeldProject::None;
}

}  // namespace

HeldProject HoldsProject(int fd) {
    const HANDLE file = windows::HandleOf(fd);
    if (file == INVALID_HANDLE_VALUE) return HeldProject::Unknown;
    return HeldOn(file);
}

HeldProject HoldsProject(const std::string& path) {
    // Only a regular file is opened: opening a device can act on it, a pipe can wait. A name
    // that cannot be looked up cannot be written either; the writer says why.
    const std::wstring name = windows::Wide(path);
    WIN32_FILE_ATTRIBUTE_DATA look{};
    if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &look)) return HeldProject::None;
    if (look.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return HeldProject::None;
    if (look.nFileSizeHigh == 0 && look.nFileSizeLow == 0) return HeldProject::None;
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return HeldProject::Unknown;
    const HeldProject held = HeldOn(file);
    CloseHandle(file);
    return held;
}

}  // namespace karvo
