// What the picture keeper asks of the system about the files it keeps: what stands at a name,
// a file made only where nothing stands, why no file can be made, and where rescue copies go.
// keeper_files_posix.cpp and keeper_files_windows.cpp are its two sides; names are UTF-8.
#pragma once

#include <cstdint>
#include <string>

namespace karvo {

// What stands at a name: the name itself (a link is not followed), and where it leads.
struct FileStamp {
    bool exists = false;
    bool link = false;
    std::uint64_t device = 0;  // the volume, on Windows
    std::uint64_t inode = 0;   // the file's index there, on Windows
    std::uint64_t size = 0;
    long long modified = 0;  // nanoseconds (100 of them a tick on Windows)
    bool operator==(const FileStamp&) const = default;
};
struct Stamp {
    FileStamp name;
    FileStamp leadsTo;
    bool operator==(const Stamp&) const = default;
};
Stamp StampOf(const std::string& path);

// A lock file that QLockFile may read: nothing, or a regular file. It reads one with a
// blocking open, so a pipe at the name would hold the window.
enum class NameKind { Nothing, Regular, Folder, Other };
NameKind KindAt(const std::string& path);

// Creates the file only when nothing stands at the name, so two processes never share one.
struct Claimed {
    bool made = false;
    bool taken = false;  // something stands at the name already
    std::string why;     // when not made
};
Claimed Claim(const std::string& path);

// Why a file cannot be made at path: what creating and writing one beside it says.
std::string WhyNoFile(const std::string& path);

// Where rescue copies go: the user's data folder for the program.
std::string RescueFolderOfTheUser();

}  // namespace karvo
