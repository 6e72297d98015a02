// Writing a file that must be new: the finished file is published under its name only if no
// file has taken that name by then, so nothing standing there is ever replaced.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "files/file_outcome.h"

namespace karvo {

// Writes the bytes to a temporary file beside the name's final place (its links followed)
// and publishes it there only while no file stands at it. Anything there first, an empty
// file or a link included, is kept and the outcome says "exists; not written over"; the
// temporary never stays. beforePublish runs after the temporary is written, just before the
// publish: a test puts a file at the name there, as another program could at that moment.
FileOutcome WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes,
                         const std::function<void()>& beforePublish = {});

}  // namespace karvo
