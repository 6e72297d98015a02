// Storage for large blocks (the Canvas, the Picture, file buffers) in huge pages where the
// system offers them: the 40 MB Canvas otherwise costs ten thousand page faults on its first
// drawing, most of start-up on a virtual machine.
#pragma once

#include <cstddef>

namespace karvo {

// At least bytes of memory. A large block comes straight from the system, all zero and not
// yet touched, which zeroed reports; a small one comes from malloc.
void* AllocateLarge(std::size_t bytes, bool* zeroed = nullptr);
// Gives back a block of AllocateLarge with the same bytes.
void FreeLarge(void* p, std::size_t bytes) noexcept;

}  // namespace karvo
