// The single colour that stands for a Step in the Preview.
#pragma once

#include "colour.h"

namespace karvo {

// Per channel, dividing before multiplying; the dropped remainders are meant (white over
// white at Level 1 is 252, not 255).
constexpr int BlendChannel(int f, int s, int level) {
    switch (level) {
        case 0:
            return f;
        case 1:
            return (f / 4) * 3 + s / 4;
        case 2:
            return f / 2 + s / 2;
        default:
            return f / 4 + (s / 4) * 3;
    }
}

// All three channels at once: each quarter or half stays inside its byte and no sum passes
// 255, so nothing carries into the next channel; the Level picks one of the four blends
// without a branch (painted pictures mix Levels at random). The top byte is dropped.
constexpr Colour BlendColour(Colour first, Colour second, int level) {
    const Colour quarterF = (first >> 2) & 0x3F3F3Fu, quarterS = (second >> 2) & 0x3F3F3Fu;
    const Colour halfF = (first >> 1) & 0x7F7F7Fu, halfS = (second >> 1) & 0x7F7F7Fu;
    const Colour blends[4] = {first & 0xFFFFFFu, quarterF * 3 + quarterS, halfF + halfS,
                              quarterF + quarterS * 3};
    return blends[static_cast<unsigned>(level) < 4 ? level : 3];
}

}  // namespace karvo
