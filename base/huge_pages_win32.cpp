// Blocks of zeroed memory on Windows: VirtualAlloc hands out whole pages,
// zeroed, on 64 KB boundaries. Large pages take a privilege that a plain
// user lacks, so ordinary pages are asked for.
#include <windows.h>

#include "base/huge_pages.h"

namespace base {

void* MapHugePages(std::size_t size) noexcept {
  const std::size_t length = (size + kHugePageSize - 1) & ~(kHugePageSize - 1);
  if (length < size) return nullptr;
  return ::VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void UnmapHugePages(void* block, std::size_t /*size*/) noexcept {
  if (block) ::VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace base
