// Storage for large images in huge pages where the system offers them: the 40 MB Canvas
// otherwise costs ten thousand page faults on its first drawing, most of start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace karvo {

void* AllocatePixels(std::size_t bytes);
void FreePixels(void* p, std::size_t bytes) noexcept;

template <typename T>
struct PixelAllocator {
    using value_type = T;
    PixelAllocator() = default;
    template <typename U>
    PixelAllocator(const PixelAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocatePixels(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { FreePixels(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const PixelAllocator<U>&) const {
        return true;
    }
};

}  // namespace karvo
