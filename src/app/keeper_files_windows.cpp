// The Windows side of what the picture keeper asks of the system: a file's identity is its
// volume's serial number and its index there, a link is what file_system_windows.cpp calls one,
// and rescue copies go to %LOCALAPPDATA%\KARVO\rescue.
#include <windows.h>

#include <QDir>
#include <QStandardPaths>
#include <filesystem>

#include "app/keeper_files.h"
#include "app/requesters.h"
#include "files/file_system.h"
#include "files/system_windows.h"

namespace karvo {
namespace {

using windows::Wide;
using windows::Words;

// What the file open on the name says of itself; links followed or not.
FileStamp StampAt(const std::string& path, bool followLinks) {
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const HANDLE file = CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, flags, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!known) return {};
    const auto ticks = std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32 |
                       info.ftLastWriteTime.dwLowDateTime;
    return FileStamp{.exists = true,
                     .link = !followLinks && IsLink(path),
                     .device = info.dwVolumeSerialNumber,
                     .inode = std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow,
                     .size = std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow,
                     .modified = static_cast<long long>(ticks) * 100};
}

}  // namespace

Stamp StampOf(const std::string& path) {
    return {StampAt(path, false), StampAt(path, true)};
}

NameKind KindAt(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return NameKind::Nothing;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return NameKind::Folder;
    return attributes & FILE_ATTRIBUTE_DEVICE ? NameKind::Other : NameKind::Regular;
}

Claimed Claim(const std::string& path) {
    const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD why = GetLastError();
        return {false, why == ERROR_FILE_EXISTS || why == ERROR_ALREADY_EXISTS, Words(why)};
    }
    CloseHandle(file);
    return {true, false, {}};
}

std::string WhyNoFile(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(Wide(path), error)) return MessageName(path) + " is a folder";
    const std::wstring probe = Wide(path + ".probe");
    const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Words(GetLastError());
    const char bytes[64] = {};
    DWORD written = 0;
    const bool wrote = WriteFile(file, bytes, sizeof bytes, &written, nullptr) &&
                       written == sizeof bytes && FlushFileBuffers(file);
    const DWORD saved = GetLastError();
    CloseHandle(file);
    DeleteFileW(probe.c_str());
    return wrote ? "the lock file could not be written" : Words(saved);
}

std::string RescueFolderOfTheUser() {
    // %LOCALAPPDATA% as the program's environment has it (Windows sets it for every program),
    // else the shell's folder of the same name: the copies stay on this machine.
    QString local = qEnvironmentVariable("LOCALAPPDATA");
    if (local.isEmpty()) {
        local = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    }
    return QDir::toNativeSeparators(local + "/KARVO/rescue").toStdString();
}

}  // namespace karvo
