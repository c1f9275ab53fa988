#pragma once

#include <cstddef>

// A large block that reads as zero without anyone writing all of it: memory
// that no block has held since it was mapped is zero already, and only the
// rest is zeroed (TakeZeroedSpan in page_pool.h). An object of a fixed size
// of which a run fills only a corner (the map's grid, for a small map) then
// costs what that corner costs, where zeroing it would write every byte.
// Builds with AddressSanitizer take it from the general allocator and zero
// it, so that the sanitizer checks it as any other block.
namespace base {

// A block of size bytes, zero, on a boundary of at least 4096 bytes; raises
// std::bad_alloc when there is no memory.
void* AllocateZeroed(std::size_t size);
// Frees a block of that size from AllocateZeroed; nullptr is ignored.
void FreeZeroed(void* block, std::size_t size) noexcept;

}  // namespace base
