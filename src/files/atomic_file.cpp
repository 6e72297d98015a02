// What the atomic writer does the same on every system; atomic_file_posix.cpp and
// atomic_file_windows.cpp say what may be replaced, and how.
#include "files/atomic_file.h"

#include "files/temporary_file.h"

namespace karvo {

AtomicFile::~AtomicFile() {
    discard();
}

void AtomicFile::write(std::span<const std::uint8_t> bytes) {
    if (!error_.empty()) return;
    error_ = WriteAll(temporary_ ? temporary_->descriptor() : fd_, bytes);
}

FileOutcome AtomicFile::commit() {
    if (error_.empty()) finish();
    discard();  // what is still open, and a temporary that did not become the file
    return error_.empty() ? FileOutcome::Success() : FileOutcome::Failure(error_);
}

}  // namespace karvo
