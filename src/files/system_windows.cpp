// What the Windows side of the seams shares.
#include "files/system_windows.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

namespace karvo::windows {
namespace {

// One lock, made on first use, guards both the list of temporaries and the ending flag, so each is
// read and changed only while it is held.
std::mutex& TemporariesLock() {
    static std::mutex lock;
    return lock;
}

std::set<std::wstring>& Temporaries() {
    static std::set<std::wstring> names;
    return names;
}

// Set once by RemoveTemporariesNow and never cleared; from then on EnlistTemporary says false and
// MoveTemporary says ERROR_OPERATION_ABORTED.
bool& Ending() {
    static bool ending = false;
    return ending;
}

}  // namespace

std::wstring Wide(const std::string& utf8) {
    // An empty name returns at once, so a zero length is never handed to the conversion.
    if (utf8.empty()) return {};
    // The first call, with no buffer, only counts the UTF-16 units needed; the second fills them.
    // The length is given, so no terminating null is counted: "é", two UTF-8 bytes, gives n = 1.
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n,
                        nullptr, nullptr);
    return utf8;
}

std::string Words(DWORD error) {
    // Errors that have a POSIX counterpart get its strerror wording, so ERROR_PATH_NOT_FOUND reads
    // as ENOENT does on the POSIX side.
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            return std::strerror(ENOENT);
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return std::strerror(EACCES);
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return std::strerror(ENOSPC);
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return std::strerror(EEXIST);
        case ERROR_NO_DATA:
        case ERROR_BROKEN_PIPE:
        case ERROR_PIPE_NOT_CONNECTED:
            return "Broken pipe";
        case ERROR_DIRECTORY:
            return std::strerror(ENOTDIR);
        case ERROR_FILENAME_EXCED_RANGE:
            return std::strerror(ENAMETOOLONG);
        case ERROR_WRITE_PROTECT:
            return "Read-only file system";
        default:
            break;
    }
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its pointer in
    // text, which is why &text is passed; LocalFree releases it.
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words = n > 0 && text ? std::wstring(text, n) : std::wstring();
    if (text) LocalFree(text);
    // One line, without the full stop and line break the system ends it with.
    while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' ||
                              words.back() == L' ' || words.back() == L'.')) {
        words.pop_back();
    }
    // When the system has no words, the number stands in: error 1234 gives "error 1234".
    return words.empty() ? "error " + std::to_string(error) : Utf8(words);
}

HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

int DescriptorOf(HANDLE handle, int flags) {
    // _O_BINARY is always added, so bytes pass through without line-break translation. On failure
    // the handle is closed here, and the caller owns nothing.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) CloseHandle(handle);
    return fd;
}

bool EnlistTemporary(const std::wstring& name) {
    const std::lock_guard hold(TemporariesLock());
    if (Ending()) return false;
    Temporaries().insert(name);
    return true;
}

void DischargeTemporary(const std::wstring& name) {
    const std::lock_guard hold(TemporariesLock());
    Temporaries().erase(name);
}

DWORD MoveTemporary(const std::wstring& from, const std::wstring& to, DWORD flags) {
    // Moving and striking off happen under the same lock as removal, so a temporary is either
    // moved to its final name or deleted, never both.
    const std::lock_guard hold(TemporariesLock());
    if (Ending()) return ERROR_OPERATION_ABORTED;
    if (!MoveFileExW(from.c_str(), to.c_str(), flags)) return GetLastError();
    Temporaries().erase(from);
    return 0;
}

void RemoveTemporariesNow() {
    // A writer publishing now finishes first; none is made or moved after.
    const std::lock_guard hold(TemporariesLock());
    Ending() = true;
    for (const std::wstring& name : Temporaries()) DeleteFileW(name.c_str());
    Temporaries().clear();
}

}  // namespace karvo::windows
