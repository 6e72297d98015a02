// The harnesses' check of an invariant: a broken one aborts, so that the fuzzer keeps the input
// and the replay fails on it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace karvo {

inline void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

}  // namespace karvo
