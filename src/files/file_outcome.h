// What a file operation reports back: success, or the reason it failed. The window decides
// what to show; nothing here talks to the user.
#pragma once

#include <string>

namespace karvo {

struct FileOutcome {
    bool ok = true;
    std::string reason;  // empty on success

    static FileOutcome Success() { return {}; }
    static FileOutcome Failure(std::string why) { return {false, std::move(why)}; }
    explicit operator bool() const { return ok; }
};

}  // namespace karvo
