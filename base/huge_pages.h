#pragma once

#include <cstddef>

// Blocks of zeroed memory mapped on 2 MB boundaries and marked for huge
// pages where the system offers them: a large block then costs a few page
// faults instead of one for each 4 KB.
namespace base {

constexpr std::size_t kHugePageSize = std::size_t{2} << 20;

// size rounded up to whole huge pages, on a huge-page boundary; nullptr when
// the system has no memory to map.
void* MapHugePages(std::size_t size) noexcept;
// Unmaps a block of that size from MapHugePages.
void UnmapHugePages(void* block, std::size_t size) noexcept;
}  // namespace base
