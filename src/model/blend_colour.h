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

// Each channel on its own; a Level outside 0..3 blends as Level 3.
constexpr Colour BlendColour(Colour first, Colour second, int level) {
    return PackColour(BlendChannel(RedOf(first), RedOf(second), level),
                      BlendChannel(GreenOf(first), GreenOf(second), level),
                      BlendChannel(BlueOf(first), BlueOf(second), level));
}

}  // namespace karvo
