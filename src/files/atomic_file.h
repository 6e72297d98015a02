// Replacing a file whole or not at all, and writing in place where a file cannot be
// replaced (a device, a pipe, standard output).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "files/file_outcome.h"

class QSaveFile;

namespace karvo {

// What happens to the target.
enum class WriteTarget {
    // A regular file or a missing one is replaced whole; anything else is refused.
    ReplaceRegular,
    // The same, but a target that exists and is not a regular file (a device, a pipe) is
    // written in place, as a shell's redirection would.
    InPlaceIfNotRegular,
    // Standard output, in place; the path is only named in messages.
    StandardOutput,
};

// When replacing, writes go to a temporary file beside the target, which replaces the target
// only when commit() finds every write and the close clean; the target's mode, owner and
// group stay where the process may keep them. Otherwise, or when the object goes away
// uncommitted, the temporary is removed and an existing target is left as it was.
class AtomicFile {
  public:
    explicit AtomicFile(const std::string& path, WriteTarget target = WriteTarget::ReplaceRegular);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Further writes after a failure are ignored; commit() reports the first failure.
    void write(std::span<const std::uint8_t> bytes);
    FileOutcome commit();

  private:
    void writeTo(int fd, std::span<const std::uint8_t> bytes);

    std::unique_ptr<QSaveFile> file_;  // when replacing
    int fd_ = -1;                      // when writing in place
    bool ownFd_ = false;
    std::string error_;
};

}  // namespace karvo
