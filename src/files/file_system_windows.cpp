// The Windows side of names and open files: a file's identity is its volume's serial number and
// its index there (GetFileInformationByHandle); a link is a symbolic link or a junction (the
// symlink and mount-point reparse tags), and any other reparse point, such as a file a cloud
// keeps, is an ordinary file.
#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <vector>

#include "files/file_system.h"
#include "files/system_windows.h"

namespace karvo {
namespace {

using windows::Wide;

// A handle to what stands at the name: the file it leads to, or the link itself.
enum class Links { Follow, Stop };
HANDLE OpenToLook(const std::string& path, Links links) {
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (links == Links::Stop ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    return CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, flags, nullptr);
}

class Handle {
  public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (*this) CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }

  private:
    HANDLE h_;
};

bool IsLinkTag(DWORD tag) {
    return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT;
}

FileIdentity IdentityIn(const BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwVolumeSerialNumber,
            std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
}

// The layout FSCTL_GET_REPARSE_POINT fills for a symbolic link or a junction, which differ
// only in the link's flags that come before a link's names.
struct ReparseHeader {
    ULONG tag;
    USHORT dataLength;
    USHORT reserved;
    USHORT substituteOffset;
    USHORT substituteLength;
    USHORT printOffset;
    USHORT printLength;
};

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    const Handle file(OpenToLook(path, Links::Follow));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
    return IdentityIn(info);
}

bool IsLink(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return false;
    }
    const Handle link(OpenToLook(path, Links::Stop));
    FILE_ATTRIBUTE_TAG_INFO tag{};
    return link &&
           GetFileInformationByHandleEx(link.get(), FileAttributeTagInfo, &tag, sizeof tag) &&
           IsLinkTag(tag.ReparseTag);
}

NameHolds LookAtName(const std::string& path, std::error_code& error) {
    if (GetFileAttributesW(Wide(path).c_str()) == INVALID_FILE_ATTRIBUTES) {
        const DWORD why = GetLastError();
        if (why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND ||
            why == ERROR_INVALID_NAME || why == ERROR_DIRECTORY) {
            return NameHolds::Nothing;
        }
        error.assign(static_cast<int>(why), std::system_category());
        return NameHolds::Nothing;
    }
    return IsLink(path) ? NameHolds::Link : NameHolds::SomethingElse;
}

std::filesystem::path LinkTarget(const std::string& path, std::error_code& error) {
    const Handle link(OpenToLook(path, Links::Stop));
    std::vector<unsigned char> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD got = 0;
    if (!link || !DeviceIoControl(link.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                                  static_cast<DWORD>(data.size()), &got, nullptr)) {
        error.assign(static_cast<int>(GetLastError()), std::system_category());
        return {};
    }
    ReparseHeader header{};
    if (got < sizeof header) {
        error = std::make_error_code(std::errc::invalid_argument);
        return {};
    }
    std::memcpy(&header, data.data(), sizeof header);
    if (!IsLinkTag(header.tag)) {
        error = std::make_error_code(std::errc::invalid_argument);
        return {};
    }
    // A symbolic link's names come after its flags.
    const std::size_t names = sizeof header + (header.tag == IO_REPARSE_TAG_SYMLINK ? 4 : 0);
    const auto name = [&](USHORT offset, USHORT length) {
        if (names + offset + length > got) return std::wstring();
        std::wstring text(length / sizeof(wchar_t), L'\0');
        std::memcpy(text.data(), data.data() + names + offset, text.size() * sizeof(wchar_t));
        return text;
    };
    std::wstring target = name(header.printOffset, header.printLength);
    if (target.empty()) {
        // The name the system keeps, less its "\??\" of an absolute one.
        target = name(header.substituteOffset, header.substituteLength);
        if (target.rfind(L"\\??\\", 0) == 0) target.erase(0, 4);
    }
    return std::filesystem::path(target);
}

std::optional<OpenFileFacts> FactsOf(int fd) {
    const HANDLE handle = windows::HandleOf(fd);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    if (GetFileType(handle) != FILE_TYPE_DISK) return OpenFileFacts{};
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(handle, &info)) {
        const bool folder = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        return OpenFileFacts{!folder, std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow,
                             IdentityIn(info)};
    }
    // What every handle on a file can say, its identity aside.
    FILE_STANDARD_INFO standard{};
    if (!GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)) {
        return std::nullopt;
    }
    return OpenFileFacts{!standard.Directory,
                         static_cast<std::uint64_t>(standard.EndOfFile.QuadPart), std::nullopt};
}

std::string NameOf(int fd) {
    const HANDLE handle = windows::HandleOf(fd);
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) return {};
    std::wstring name(MAX_PATH, L'\0');
    for (int tries = 0; tries < 2; ++tries) {
        const DWORD n =
            GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()), 0);
        if (n == 0) return {};
        if (n < name.size()) {
            name.resize(n);
            if (name.rfind(L"\\\\?\\", 0) == 0) name.erase(0, 4);
            return windows::Utf8(name);
        }
        name.assign(n, L'\0');  // n is the room it needs
    }
    return {};
}

}  // namespace karvo
