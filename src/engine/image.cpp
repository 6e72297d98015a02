/*
 * Fills all pixels with one colour, or copies src in one row at a time.
 */
#include "engine/image.h"

#include <algorithm>

namespace karvo {

void Image::fill(Colour c) {
    std::fill(pixels_.begin(), pixels_.end(), c);
}

void Image::draw(const Image& src, int x, int y) {
    for (int r = 0; r < src.height(); ++r) {
        std::copy_n(src.row(r), src.width(), row(y + r) + x);
    }
}

}  // namespace karvo
