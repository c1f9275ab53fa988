#pragma once

#include <cstddef>

// Blocks of zeroed memory straight from the system. On ordinary pages, a
// page costs a fault only once it is touched, so a block of which a run
// touches little costs little; nothing is asked of the system beyond the
// mapping. On boundaries of its huge pages and marked for them where it
// offers them, a large block costs a few page faults instead of one for each
// 4 KB: on a virtual machine a fault of a fresh page costs as much as drawing
// hundreds of tiles, but the first fault of a huge page zeroes all of it.
namespace base {

// size rounded up to whole ordinary pages, on a page boundary, zero;
// nullptr when the system has no memory to map.
void* MapPages(std::size_t size) noexcept;
// Unmaps a block of that size from MapPages.
void UnmapPages(void* block, std::size_t size) noexcept;
// Makes the pages of mapped memory that [block, block + size) touches
// present and writable in one system call, where the system offers that:
// about a fifth of what a page fault for each costs. Contents stay as they
// are; where the system does not offer it, nothing happens.
void PopulatePages(void* block, std::size_t size) noexcept;

// The size of the system's huge page, read from the system once, when first
// asked for: the unit in which it backs memory marked for huge pages. Where it has none (or does
// not say), the unit in which it maps memory at all.
std::size_t HugePageSize() noexcept;

// size rounded up to whole huge pages, on a huge-page boundary; nullptr when
// the system has no memory to map.
void* MapHugePages(std::size_t size) noexcept;
// Unmaps a block of that size from MapHugePages.
void UnmapHugePages(void* block, std::size_t size) noexcept;

}  // namespace base
