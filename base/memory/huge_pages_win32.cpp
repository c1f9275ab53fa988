// huge_pages.h on Windows, the memory under the arenas: committed virtual
// memory, which the system hands out zeroed and backs page by page as it is
// touched. Large pages there need a privilege that users do not hold, so the
// unit of a mapping is the allocation granularity.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>

#include "base/memory/huge_pages.h"

namespace base {
namespace {

std::size_t Rounded(std::size_t size) {
  const std::size_t unit = HugePageSize();
  if (size == 0) size = 1;
  return size > SIZE_MAX - (unit - 1) ? 0 : (size + unit - 1) & ~(unit - 1);
}

}  // namespace

std::size_t HugePageSize() noexcept {
  static const std::size_t size = [] {
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    const std::size_t granularity = info.dwAllocationGranularity;
    return granularity != 0 && (granularity & (granularity - 1)) == 0 ? granularity
                                                                      : std::size_t{65536};
  }();
  return size;
}

void* MapAlignedPages(std::size_t size) noexcept {
  const std::size_t length = Rounded(size);
  if (length == 0) return nullptr;
  // A reservation starts on a boundary of the allocation granularity.
  return ::VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

// Large pages are out of reach (see above): every block is on ordinary pages.
void MarkForHugePages(void* /*start*/, std::size_t /*size*/) noexcept {}

void* MapHugePages(std::size_t size) noexcept {
  return MapAlignedPages(size);
}

void UnmapHugePages(void* block, std::size_t /*size*/) noexcept {
  if (block) ::VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace base
