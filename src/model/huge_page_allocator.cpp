#include "model/huge_page_allocator.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace karvo {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Blocks from here up take whole huge pages: a page fault costs about as much as zeroing a
// huge page on a virtual machine, and a little waste of address space buys far fewer.
constexpr std::size_t kLargeBlock = std::size_t{256} << 10;

std::size_t Rounded(std::size_t bytes) {
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

}  // namespace

void* AllocateLarge(std::size_t bytes, bool* zeroed) {
    if (zeroed) *zeroed = false;
    if (bytes < kLargeBlock) {
        if (void* p = std::malloc(bytes ? bytes : 1)) return p;
        throw std::bad_alloc();
    }
    const std::size_t size = Rounded(bytes);
#if defined(__linux__)
    // Mapped one huge page larger, then trimmed to a huge page boundary at both ends.
    void* map = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(map);
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) munmap(map, aligned - start);
    if (const std::size_t tail = kHugePage - (aligned - start); tail > 0)
        munmap(reinterpret_cast<void*>(aligned + size), tail);
    void* p = reinterpret_cast<void*>(aligned);
    madvise(p, size, MADV_HUGEPAGE);  // a hint: without it the pages are just small
    if (zeroed) *zeroed = true;
    return p;
#else
    void* p = std::aligned_alloc(kHugePage, size);
    if (!p) throw std::bad_alloc();
    return p;
#endif
}

void FreeLarge(void* p, std::size_t bytes) noexcept {
    if (!p) return;
#if defined(__linux__)
    if (bytes >= kLargeBlock) {
        munmap(p, Rounded(bytes));
        return;
    }
#endif
    std::free(p);
}

}  // namespace karvo
