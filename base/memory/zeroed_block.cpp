/*
 * Hands out zeroed blocks from the shared page pool, or from aligned operator new under
 * AddressSanitizer.
 */
#include "base/memory/zeroed_block.h"

#include <cstring>
#include <new>

#include "base/memory/address_sanitizer.h"
#include "base/memory/page_pool.h"

namespace base {

#ifdef KELVANE_ASAN

void* AllocateZeroed(std::size_t size) {
  void* block = ::operator new (size == 0 ? 1 : size, std::align_val_t{4096});
  std::memset(block, 0, size);
  return block;
}

void FreeZeroed(void* block, std::size_t /*size*/) noexcept {
  ::operator delete (block, std::align_val_t{4096});
}

#else

void* AllocateZeroed(std::size_t size) {
  void* block = TakeZeroedSpan(size);
  if (!block) throw std::bad_alloc();
  return block;
}

void FreeZeroed(void* block, std::size_t size) noexcept {
  // The pool keeps no span sizes: size alone says how many 16 KB grains become free, two for 20000
  // bytes.
  GiveBackSpan(block, size);
}

#endif

}  // namespace base
