// The Windows side of the atomic writer: what may be replaced, and how; the temporary itself is
// temporary_file_windows.cpp's. Only a regular file on a disk is replaced; a device (NUL, CON)
// is written in place where the caller allows it.
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>

#include "files/atomic_file.h"
#include "files/file_names.h"
#include "files/system_windows.h"
#include "files/temporary_file.h"

namespace karvo {
namespace {

constexpr char kLinkAtTheName[] = "is a link; nothing is written through it";

enum class Stands { Nothing, Folder, DiskFile, ReadOnlyFile, Other };

// What the name leads to, without opening anything but to look at it.
Stands WhatStands(const std::string& path, DWORD& why) {
    const std::wstring name = windows::Wide(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        why = GetLastError();
        return Stands::Nothing;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Stands::Folder;
    // Looked at with no access asked for: a device is told from a file by its type.
    const HANDLE look =
        CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (look == INVALID_HANDLE_VALUE) {
        why = GetLastError();
        return Stands::Other;
    }
    const DWORD type = GetFileType(look);
    CloseHandle(look);
    if (type != FILE_TYPE_DISK) return Stands::Other;
    return attributes & FILE_ATTRIBUTE_READONLY ? Stands::ReadOnlyFile : Stands::DiskFile;
}

}  // namespace

AtomicFile::AtomicFile(const std::string& path, WriteTarget target, LinkRule links) {
    if (target == WriteTarget::StandardOutput) {
        fd_ = 1;
        return;
    }
    if (links == LinkRule::NeverThroughALink && IsLink(path)) {
        error_ = kLinkAtTheName;
        return;
    }
    DWORD why = 0;
    const Stands stands = WhatStands(path, why);
    if (stands == Stands::Other) {
        // Renaming over a device would put a plain file in its place.
        if (target == WriteTarget::ReplaceRegular) {
            error_ = "not a regular file";
            return;
        }
        const HANDLE device =
            CreateFileW(windows::Wide(path).c_str(), GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (device == INVALID_HANDLE_VALUE) {
            error_ = windows::Words(GetLastError());
            return;
        }
        fd_ = windows::DescriptorOf(device, _O_WRONLY);
        ownFd_ = fd_ >= 0;
        if (fd_ < 0) error_ = std::strerror(errno);
        return;
    }
    std::string final = path;
    if (links == LinkRule::Follow) {
        // The file the links end at, whether or not it is there yet: that is what is replaced.
        std::error_code error;
        final = FinalPath(path, error);
        if (error) {
            error_ = error.message();
            return;
        }
    }
    if (stands == Stands::Folder) {
        error_ = std::strerror(EISDIR);
        return;
    }
    // A file the process may not write stays as it is, though its folder would let it go.
    if (stands == Stands::ReadOnlyFile) {
        error_ = std::strerror(EACCES);
        return;
    }
    temporary_ = std::make_unique<TemporaryFile>(final, 0666);
    if (!temporary_->error().empty()) error_ = temporary_->error();
}

void AtomicFile::discard() {
    if (ownFd_) _close(fd_);
    ownFd_ = false;
    temporary_.reset();
}

void AtomicFile::finish() {
    if (temporary_) {
        error_ = temporary_->publish(Publish::Replace);
        return;
    }
    // Written in place, or to standard output.
    if (ownFd_) {
        ownFd_ = false;
        if (_close(fd_) != 0) error_ = std::strerror(errno);
    }
}

}  // namespace karvo
