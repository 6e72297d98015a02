// What a file operation reports back: success, or the reason it failed and what kind of
// failure it was. The window decides what to show; nothing here talks to the user.
#pragma once

#include <string>

namespace karvo {

enum class FailureKind {
    None,
    Missing,      // nothing stands at the path
    NotRegular,   // a folder, a pipe, a device
    Unreadable,   // a file that is there but could not be read
    NotAProject,  // a file whose first bytes say it is something else
    Other,
};

struct FileOutcome {
    bool ok = true;
    std::string reason;  // empty on success
    FailureKind kind = FailureKind::None;

    static FileOutcome Success() { return {}; }
    static FileOutcome Failure(std::string why, FailureKind kind = FailureKind::Other) {
        return {false, std::move(why), kind};
    }
    explicit operator bool() const { return ok; }
};

}  // namespace karvo
