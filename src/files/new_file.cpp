// The never-replacing writer: the temporary of temporary_file.h, published only as a new
// name.
#include "files/new_file.h"

#include "files/file_names.h"
#include "files/file_system.h"
#include "files/temporary_file.h"

namespace karvo {

FileOutcome WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes,
                         const std::function<void()>& beforePublish) {
    std::error_code unreachable;
    // Links are resolved first, so the name is checked, and the temporary placed, at the final
    // place and not at a link.
    const std::string target = FinalPath(path, unreachable);
    if (unreachable) return FileOutcome::Failure(unreachable.message());
    std::error_code unknown;
    // A name already held fails here, before anything is written. The NeverReplace publish still
    // guards against a file arriving later.
    if (LookAtName(target, unknown) != NameHolds::Nothing) return FileOutcome::Failure(kNameTaken);
    if (unknown) return FileOutcome::Failure(unknown.message());

    TemporaryFile file(target, 0666);
    std::string error = file.error();
    // Each step runs only if every earlier one succeeded. The publish comes only after all bytes
    // are written, and the first error is the one returned.
    if (error.empty()) error = WriteAll(file.descriptor(), bytes);
    if (error.empty()) error = file.publish(Publish::NeverReplace, beforePublish);
    return error.empty() ? FileOutcome::Success() : FileOutcome::Failure(error);
}

}  // namespace karvo
