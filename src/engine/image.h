// An image of packed colours (red in the low byte). In memory a pixel reads R, G,
// B, X, so the window toolkit can show the buffer as it is.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/large_array.h"
#include "model/colour.h"

namespace karvo {

class Image {
  public:
    using Pixels = LargeArray<Colour>;

    Image() = default;
    Image(int width, int height, Colour fill = kBlack)
        : width_(width),
          height_(height),
          pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}

    int width() const { return width_; }
    int height() const { return height_; }

    Colour pixel(int x, int y) const { return pixels_[index(x, y)]; }
    void setPixel(int x, int y, Colour c) { pixels_[index(x, y)] = c; }

    Colour* row(int y) { return pixels_.data() + index(0, y); }
    const Colour* row(int y) const { return pixels_.data() + index(0, y); }
    Pixels& pixels() { return pixels_; }
    const Pixels& pixels() const { return pixels_; }

    void fill(Colour c);
    // Copies all of src with its top-left corner at (x, y); src must lie inside this image.
    void draw(const Image& src, int x, int y);

    bool operator==(const Image&) const = default;

  private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }

    int width_ = 0;
    int height_ = 0;
    Pixels pixels_;
};

}  // namespace karvo
