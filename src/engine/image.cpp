#include "engine/image.h"

#include <algorithm>
#include <utility>

namespace karvo {

PixelBuffer::PixelBuffer(std::size_t size, Colour fill) : size_(size), capacity_(size) {
    bool zeroed = false;
    data_ = static_cast<Colour*>(AllocateLarge(size * sizeof(Colour), &zeroed));
    if (!zeroed || fill != 0) std::fill_n(data_, size, fill);
}

PixelBuffer::PixelBuffer(const PixelBuffer& other) : size_(other.size_), capacity_(other.size_) {
    data_ = static_cast<Colour*>(AllocateLarge(size_ * sizeof(Colour)));
    std::copy_n(other.data_, size_, data_);
}

PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

PixelBuffer& PixelBuffer::operator=(PixelBuffer other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    return *this;
}

PixelBuffer::~PixelBuffer() {
    FreeLarge(data_, capacity_ * sizeof(Colour));
}

void PixelBuffer::reshape(std::size_t size) {
    if (size <= capacity_) {
        size_ = size;
    } else {
        *this = PixelBuffer(size, kBlack);
    }
}

bool PixelBuffer::operator==(const PixelBuffer& other) const {
    return size_ == other.size_ && std::equal(begin(), end(), other.begin());
}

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
