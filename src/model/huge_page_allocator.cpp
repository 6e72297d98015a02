#include "model/huge_page_allocator.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace karvo {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Blocks from here up take whole huge pages; a little waste buys far fewer page faults.
constexpr std::size_t kLargeBlock = std::size_t{1} << 20;

std::size_t Rounded(std::size_t bytes) {
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

}  // namespace

void* AllocateLarge(std::size_t bytes) {
    if (bytes < kLargeBlock) {
        if (void* p = std::malloc(bytes ? bytes : 1)) return p;
        throw std::bad_alloc();
    }
    void* p = std::aligned_alloc(kHugePage, Rounded(bytes));
    if (!p) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
    madvise(p, Rounded(bytes), MADV_HUGEPAGE);  // a hint: without it the pages are just small
#endif
    return p;
}

void FreeLarge(void* p) noexcept {
    std::free(p);
}

}  // namespace karvo
