// Storage for large blocks (the Canvas, the Picture, file buffers) in huge pages where the
// system offers them: the 40 MB Canvas otherwise costs ten thousand page faults on its first
// drawing, most of start-up on a virtual machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace karvo {

// At least bytes of memory. A large block comes straight from the system, all zero and not
// yet touched, which zeroed reports; a small one comes from malloc.
void* AllocateLarge(std::size_t bytes, bool* zeroed = nullptr);
// Gives back a block of AllocateLarge with the same bytes.
void FreeLarge(void* p, std::size_t bytes) noexcept;

template <typename T>
struct HugePageAllocator {
    using value_type = T;
    HugePageAllocator() = default;
    template <typename U>
    HugePageAllocator(const HugePageAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateLarge(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { FreeLarge(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const HugePageAllocator<U>&) const {
        return true;
    }
};

}  // namespace karvo
