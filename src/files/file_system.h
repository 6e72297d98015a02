// What the system says of names and open files: links, file identity, and the file open on a
// descriptor. file_system_posix.cpp and file_system_windows.cpp are its two sides; names are
// UTF-8 on both.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace karvo {

// The name as std::filesystem takes it. A narrow name is read in the locale's encoding on
// Windows, where the core's names are UTF-8: they go in as UTF-8 text, which on POSIX
// systems is their bytes unchanged. (What comes out, path::string(), is UTF-8 on both.)
inline std::filesystem::path AsPath(std::string_view name) {
    return std::filesystem::path(
        std::u8string_view(reinterpret_cast<const char8_t*>(name.data()), name.size()));
}

// Standard output's descriptor, on every system.
inline constexpr int kStandardOutput = 1;

// One file, by whatever name it is reached: its device (volume) and its number there.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t number = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

// The file the name leads to, its links followed, when it exists.
std::optional<FileIdentity> IdentityOf(const std::string& path);

// Whether the name itself is a link (it is not followed). On Windows a symbolic link or a
// junction; other reparse points (files a cloud keeps) are ordinary files.
bool IsLink(const std::string& path);

// What stands at the name itself, a link there not followed.
enum class NameHolds { Nothing, Link, SomethingElse };
// Nothing also when a folder on the way is missing or not a folder; error is set when the
// system cannot say (a folder that may not be searched).
NameHolds LookAtName(const std::string& path, std::error_code& error);
// Where the link at the name leads, as it is written in the link (it may be relative).
std::filesystem::path LinkTarget(const std::string& path, std::error_code& error);

// What an open file is.
struct OpenFileFacts {
    bool regular = false;  // a regular file on a disk: not a folder, a pipe, a device, a console
    std::uint64_t size = 0;
    // Unknown where the system will not say: wine's handles on the files of the Linux shell
    // that started it have none.
    std::optional<FileIdentity> identity;
};
// Of the file open on the descriptor; nullopt when the system cannot say.
std::optional<OpenFileFacts> FactsOf(int fd);
// The name the system keeps for the file open on the descriptor, or empty.
std::string NameOf(int fd);

}  // namespace karvo
