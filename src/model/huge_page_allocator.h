// Storage for large blocks (the Canvas, the Picture, file buffers) in huge pages where the
// system offers them: the 40 MB Canvas otherwise costs ten thousand page faults on its first
// drawing, most of start-up on a virtual machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace karvo {

void* AllocateLarge(std::size_t bytes);
void FreeLarge(void* p) noexcept;

template <typename T>
struct HugePageAllocator {
    using value_type = T;
    HugePageAllocator() = default;
    template <typename U>
    HugePageAllocator(const HugePageAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateLarge(n * sizeof(T))); }
    void deallocate(T* p, std::size_t) noexcept { FreeLarge(p); }
    template <typename U>
    bool operator==(const HugePageAllocator<U>&) const {
        return true;
    }
};

}  // namespace karvo
