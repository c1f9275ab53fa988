#include "base/memory/zeroed_block.h"

#include <cstring>
#include <new>

#include "base/memory/address_sanitizer.h"
#include "base/memory/huge_pages.h"
#include "base/memory/page_pool.h"

namespace base {

#ifdef KELVANE_ASAN

void* AllocateZeroed(std::size_t size) {
  constexpr std::align_val_t kPage{4096};
  void* block = ::operator new(size == 0 ? 1 : size, kPage);
  std::memset(block, 0, size);
  return block;
}

void PrepareToWrite(void* /*part*/, std::size_t /*size*/) noexcept {}

void FreeZeroed(void* block, std::size_t /*size*/) noexcept {
  ::operator delete (block, std::align_val_t{4096});
}

#else

void* AllocateZeroed(std::size_t size) {
  void* block = MapPages(size);
  if (!block) throw std::bad_alloc();
  CountMappedBytes(size, true);
  return block;
}

void PrepareToWrite(void* part, std::size_t size) noexcept {
  PopulatePages(part, size);
}

void FreeZeroed(void* block, std::size_t size) noexcept {
  if (!block) return;
  UnmapPages(block, size);
  CountMappedBytes(size, false);
}

#endif

}  // namespace base
