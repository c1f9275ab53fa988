#pragma once

#include <cstddef>

// A large block that reads as zero without anyone writing it: pages fresh
// from the system, each of which costs a page fault only once it is touched.
// An object of a fixed size of which a run fills only a corner (the map's
// grid, for a small map) then costs what that corner costs, where zeroing
// it would touch every page. Counted with the spans of the page pool.
// Builds with AddressSanitizer take it from the general allocator and zero
// it, so that the sanitizer checks it as any other block.
namespace base {

// A block of size bytes, zero, on a boundary of at least 4096 bytes; raises
// std::bad_alloc when there is no memory.
void* AllocateZeroed(std::size_t size);
// Says that [part, part + size) of writable memory, such as a block from
// AllocateZeroed, is about to be written, so that its pages are made present at once (PopulatePages
// in huge_pages.h) instead of faulting in one by one.
void PrepareToWrite(void* part, std::size_t size) noexcept;
// Frees a block of that size from AllocateZeroed; nullptr is ignored.
void FreeZeroed(void* block, std::size_t size) noexcept;

}  // namespace base
