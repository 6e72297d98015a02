// The half that the two writers share: a temporary file made beside the final name, written
// whole, flushed to the disk, and only then put at the name, either over whatever stands
// there (a save) or only while nothing does (a project that must be new).
// temporary_file_posix.cpp and temporary_file_windows.cpp are its two sides.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <string>

#include "files/file_system.h"  // IsLink

namespace karvo {

// A temporary's name beside the final one, the same on every system: a dot and six letters
// after it, the final name's last part cut (at a whole UTF-8 character) where they would take
// it past the 255 bytes a name may have.
inline std::string TemporaryNameBeside(const std::string& finalName, std::mt19937& random) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr std::size_t kLongestName = 255, kAdded = 7;
#ifdef _WIN32
    const std::size_t slash = finalName.find_last_of("/\\");
#else
    const std::size_t slash = finalName.rfind('/');
#endif
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    std::size_t end = finalName.size();
    if (end - start > kLongestName - kAdded) {
        end = start + (kLongestName - kAdded);
        while (end > start && (static_cast<unsigned char>(finalName[end]) & 0xC0) == 0x80) --end;
    }
    std::string name = finalName.substr(0, end) + ".";
    for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

// Writes all of bytes to the descriptor, again where a signal interrupted it: the system's
// words when it fails, else empty.
std::string WriteAll(int fd, std::span<const std::uint8_t> bytes);

// How the finished temporary takes the final name.
enum class Publish {
    Replace,       // renamed over what stands there, unless that has become a link
    NeverReplace,  // given the name only while no file has it, in one step of the system
};

// What NeverReplace says of a name that a file has.
inline constexpr const char* kNameTaken = "exists; not written over";

class TemporaryFile {
  public:
    // A new file beside finalName, made with mode as a new file of the process gets it (the
    // umask applies); error() says why when none could be made.
    TemporaryFile(std::string finalName, unsigned mode);
    // Closed, and removed unless it became the file.
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // What to write the file's bytes to (WriteAll); -1 when none could be made.
    int descriptor() const { return fd_; }
    // The first failure, in the system's words; empty while all is well.
    const std::string& error() const { return error_; }

    // Flushed to the disk, named, closed and put at the final name as how says; beforePublish
    // runs just before the name is taken. The first failure, or empty when the temporary is
    // the file now; after a failure the temporary goes with the object.
    std::string publish(Publish how, const std::function<void()>& beforePublish = {});

  private:
    std::string final_;
    std::string name_;  // the temporary's name, once it has one
    int fd_ = -1;
    std::string error_;
};

}  // namespace karvo
