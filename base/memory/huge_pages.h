#pragma once

#include <cstddef>

// Blocks of zeroed memory straight from the system, on boundaries of its
// huge pages and marked for them where it offers them: a large block then
// costs a few page faults instead of one for each 4 KB. On a virtual machine
// a fault of a fresh page costs as much as drawing hundreds of tiles.
namespace base {

// The size of the system's huge page: the unit in which it backs memory
// marked for huge pages. Where the architecture fixes it, that size; else
// read from the system once. Where it has none (or does not say), the unit
// in which it maps memory at all.
std::size_t HugePageSize() noexcept;

// size rounded up to whole huge pages, on a huge-page boundary; nullptr when
// the system has no memory to map.
void* MapHugePages(std::size_t size) noexcept;
// The same block, not marked: the system backs it with its ordinary pages,
// each faulted in alone when first touched. A few dozen of those cost less
// than zeroing one huge page.
void* MapAlignedPages(std::size_t size) noexcept;
// Marks size bytes at start, whole huge pages of a block from
// MapAlignedPages, for huge pages: each one not yet touched is then backed by
// a huge page when it is. Where the system has none, nothing.
void MarkForHugePages(void* start, std::size_t size) noexcept;
// Unmaps a block of that size from MapHugePages.
void UnmapHugePages(void* block, std::size_t size) noexcept;

}  // namespace base
