// Replacing a file whole or not at all.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "files/file_outcome.h"

namespace karvo {

// Writes bytes to a temporary file beside path and renames it over path only when every
// byte was written and the file closed cleanly. On failure the temporary is removed and an
// existing file at path is left as it was.
FileOutcome WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace karvo
