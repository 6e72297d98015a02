// Replacing a file whole or not at all.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "files/file_outcome.h"

class QSaveFile;

namespace karvo {

// Writes go to a temporary file beside the target, which replaces the target only when
// commit() finds every write and the close clean. Otherwise, or when the object goes away
// uncommitted, the temporary is removed and an existing target is left as it was.
class AtomicFile {
  public:
    explicit AtomicFile(const std::string& path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Further writes after a failure are ignored; commit() reports the first failure.
    void write(std::span<const std::uint8_t> bytes);
    FileOutcome commit();

  private:
    std::unique_ptr<QSaveFile> file_;
    std::string error_;
};

}  // namespace karvo
