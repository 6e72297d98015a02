// The Windows side of the writers' temporary: a new file beside the final name (CREATE_NEW,
// which never opens what stands there, a link included), flushed with FlushFileBuffers, then
// moved over the name (MoveFileExW with MOVEFILE_REPLACE_EXISTING), or given the name only
// where none stands (MoveFileExW without it). An interrupt removes it (system_windows.h).
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <utility>

#include "files/system_windows.h"
#include "files/temporary_file.h"

namespace karvo {
namespace {

using windows::Wide;
using windows::Words;

constexpr char kBecameALink[] = "became a link while it was written; nothing is written through it";

// Names are only told apart, not kept secret: a name taken is tried again.
unsigned Seed() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return static_cast<unsigned>(now) ^ static_cast<unsigned>(GetCurrentProcessId()) << 16;
}

// A new file with a name no other file has, listed for an interrupt; -1 with the error when
// none could be made.
int MakeTemporary(const std::string& finalName, std::string& name, std::string& error) {
    std::mt19937 random(Seed());
    for (int tries = 0; tries < 100; ++tries) {
        name = TemporaryNameBeside(finalName, random);
        const std::wstring wide = Wide(name);
        if (!windows::EnlistTemporary(wide)) {
            error = "interrupted";
            return -1;
        }
        // Others may read it and an interrupt may remove it while it is open.
        const HANDLE file =
            CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            const int fd = windows::DescriptorOf(file, _O_WRONLY);
            if (fd >= 0) return fd;
            // The C library has no descriptor left for it: the file made is not kept.
            const int why = errno;
            DeleteFileW(wide.c_str());
            windows::DischargeTemporary(wide);
            error = std::strerror(why != 0 ? why : EMFILE);
            return -1;
        }
        const DWORD why = GetLastError();
        windows::DischargeTemporary(wide);
        if (why != ERROR_FILE_EXISTS && why != ERROR_ALREADY_EXISTS) {
            error = Words(why);
            return -1;
        }
    }
    windows::DischargeTemporary(Wide(name));
    error = Words(ERROR_FILE_EXISTS);
    return -1;
}

}  // namespace

std::string WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    const HANDLE handle = windows::HandleOf(fd);
    if (handle == INVALID_HANDLE_VALUE) return Words(ERROR_INVALID_HANDLE);
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD n = 0;
        if (!WriteFile(handle, bytes.data(), chunk, &n, nullptr)) return Words(GetLastError());
        if (n == 0) return "nothing could be written";
        bytes = bytes.subspan(n);
    }
    return {};
}

TemporaryFile::TemporaryFile(std::string finalName, unsigned) : final_(std::move(finalName)) {
    fd_ = MakeTemporary(final_, name_, error_);
    if (fd_ < 0) name_.clear();
}

TemporaryFile::~TemporaryFile() {
    if (fd_ >= 0) _close(fd_);
    if (!name_.empty()) {
        const std::wstring wide = Wide(name_);
        DeleteFileW(wide.c_str());
        windows::DischargeTemporary(wide);
    }
}

std::string TemporaryFile::publish(Publish how, const std::function<void()>& beforePublish) {
    if (!error_.empty()) return error_;
    const auto failed = [this](std::string why) { return error_ = std::move(why); };
    // On the disk before the name leads to it: a crash then leaves the old file or the new.
    if (!FlushFileBuffers(windows::HandleOf(fd_))) return failed(Words(GetLastError()));
    if (_close(std::exchange(fd_, -1)) != 0) return failed(Words(GetLastError()));
    if (beforePublish) beforePublish();
    if (how == Publish::Replace && IsLink(final_)) return failed(kBecameALink);
    const DWORD flags =
        MOVEFILE_WRITE_THROUGH | (how == Publish::Replace ? MOVEFILE_REPLACE_EXISTING : 0);
    const DWORD why = windows::MoveTemporary(Wide(name_), Wide(final_), flags);
    if (why == 0) {
        name_.clear();  // it is the file now
        return {};
    }
    if (how == Publish::NeverReplace && (why == ERROR_ALREADY_EXISTS || why == ERROR_FILE_EXISTS)) {
        return failed(kNameTaken);
    }
    return failed(Words(why));
}

}  // namespace karvo
