// A fixed-size array for the large images (the Canvas, the Preview, PNG snapshots). It comes
// from calloc, which hands a large fresh block over untouched: its pages cost nothing until
// written, so a black Canvas drawn only where it is shown starts cheaply.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace karvo {

template <typename T>
class LargeArray {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    LargeArray() = default;
    explicit LargeArray(std::size_t size, const T& fill = T{})
        : data_(Allocate(size)), size_(size) {
        if (!AllZero(fill)) std::fill_n(data_, size, fill);
    }
    LargeArray(const LargeArray& other) : data_(Allocate(other.size_)), size_(other.size_) {
        std::copy_n(other.data_, size_, data_);
    }
    LargeArray(LargeArray&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    LargeArray& operator=(LargeArray other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        return *this;
    }
    ~LargeArray() { std::free(data_); }

    T* data() { return data_; }
    const T* data() const { return data_; }
    std::size_t size() const { return size_; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    bool operator==(const LargeArray& other) const {
        return size_ == other.size_ && std::equal(begin(), end(), other.begin());
    }

  private:
    static T* Allocate(std::size_t size) {
        void* p = std::calloc(size ? size : 1, sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    static bool AllZero(const T& value) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        return std::all_of(bytes, bytes + sizeof(T), [](unsigned char b) { return b == 0; });
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace karvo
