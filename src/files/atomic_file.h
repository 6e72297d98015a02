// Replacing a file whole or not at all, and writing in place where a file cannot be
// replaced (a device, a pipe, standard output).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "files/file_outcome.h"

namespace karvo {

class TemporaryFile;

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

// What a replacing write does with a link at the name.
enum class LinkRule {
    // The links are followed to the file they end at, which is replaced, as a shell's
    // redirection writes through them.
    Follow,
    // A link at the name is refused: a file that must stay where it is (autosave.ast) is
    // never written through a link put in its place.
    NeverThroughALink,
};

// When replacing, writes go to a temporary file beside the target (the end of its links, or
// the name itself), which is renamed over it only when commit() finds every write, the flush
// to the disk and the close clean, and no link at the name; the target's mode, owner and
// group stay where the process may keep them. Nothing opens the target by its name, so no
// write goes through a link put there meanwhile. Otherwise, or when the object goes away
// uncommitted, the temporary is removed and an existing target is left as it was.
class AtomicFile {
  public:
    explicit AtomicFile(const std::string& path, WriteTarget target = WriteTarget::ReplaceRegular,
                        LinkRule links = LinkRule::Follow);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Further writes after a failure are ignored; commit() reports the first failure.
    void write(std::span<const std::uint8_t> bytes);
    FileOutcome commit();

  private:
    // The temporary renamed over the target, or the file written in place closed; error_
    // says what failed.
    void finish();
    // Closes what is open, and removes a temporary that did not become the file.
    void discard();

    std::unique_ptr<TemporaryFile> temporary_;  // when replacing
    int fd_ = -1;                               // the file written in place, or standard output
    bool ownFd_ = false;
    std::string error_;
};

}  // namespace karvo
