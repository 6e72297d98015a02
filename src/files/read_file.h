// Reading a file by its name: one open that never waits and takes only a regular file, one
// read loop with a limit. The loaders, the hand-off and the reference image all read through
// it; read_file_posix.cpp is its side for POSIX systems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "files/file_outcome.h"

namespace karvo {

// A descriptor owned: closed when its owner goes. -1 owns none.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();

    int get() const { return fd_; }
    // Hands the descriptor on, no longer closed here.
    int release() { return std::exchange(fd_, -1); }
    explicit operator bool() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// Why a file could not be read.
enum class ReadFailure {
    None,
    Missing,     // the name leads nowhere: nothing there, or a folder on the way that is not one
    NotRegular,  // a folder, a pipe, a device
    Permission,  // there, but not this user's to read
    TooLarge,    // more than the reader's limit
    Other,
};

struct ReadError {
    ReadFailure kind = ReadFailure::None;
    std::string reason;  // the system's words, or what the check found; empty when none

    explicit operator bool() const { return kind != ReadFailure::None; }
};

// The outcome a loader reports: a file that cannot be read or is too large is a failure of
// its own kind only when it is missing or not a regular file.
FileOutcome ToOutcome(const ReadError& error);

// A regular file open for reading, and its size when it was opened.
struct ReadableFile {
    Descriptor descriptor;
    std::uint64_t size = 0;
};

// Opens the file for reading, only when it is a regular file. It never waits, so that a pipe
// standing at the name cannot hang the caller, and it stays out of programs started later.
ReadError OpenForReading(const std::string& path, ReadableFile& file);

// Fills buffer from the file's offset until the file ends or buffer is full: the count read.
// On a failure error says why, and what was read is in buffer still.
std::size_t ReadInto(const ReadableFile& file, std::span<std::uint8_t> buffer, ReadError& error);

// Appends the file's bytes until it ends or bytes holds limit of them. Memory grows with the
// bytes read, so a small file does not cost the limit's memory.
ReadError ReadUpTo(const ReadableFile& file, std::size_t limit, std::vector<std::uint8_t>& bytes);

// The same, but a file that would make bytes longer than limit is refused (TooLarge): by its
// size before anything is read, and by what it gave, for one that grew meanwhile.
ReadError ReadWhole(const ReadableFile& file, std::size_t limit, std::vector<std::uint8_t>& bytes);

// The file's first bytes, read into buffer without moving its offset: the count read, which
// is short only for a short file (or on a failure, which error says).
std::size_t ReadStart(const ReadableFile& file, std::span<std::uint8_t> buffer, ReadError& error);

// Whether the bytes start with the signature every PNG file starts with.
bool StartsAsPng(std::span<const std::uint8_t> bytes);

}  // namespace karvo
