#include "engine/image.h"

#include <algorithm>

namespace karvo {

void Image::reshape(int width, int height) {
    pixels_.reshape(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    width_ = width;
    height_ = height;
}

void Image::fill(Colour c) {
    std::fill(pixels_.begin(), pixels_.end(), c);
}

void Image::draw(const Image& src, int x, int y) {
    for (int r = 0; r < src.height(); ++r) {
        std::copy_n(src.row(r), src.width(), row(y + r) + x);
    }
}

}  // namespace karvo
