// The program's operator new and delete: every block comes from an arena
// (arena.h), the run's or that of the thread's current scope, so the small
// blocks of a run share a few huge pages instead of each fresh 4 KB page of
// the general allocator costing a page fault. Linked into the programs and
// their tests, except in the builds with sanitizers, whose own allocator
// checks every block.
#include <cstddef>
#include <new>

#include "base/memory/arena.h"

namespace {

void* Obtain(std::size_t size, std::size_t alignment) {
  while (true) {
    if (void* block = base::CurrentArena().TryAllocate(size, alignment)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void* ObtainOrNull(std::size_t size, std::size_t alignment) noexcept {
  try {
    return Obtain(size, alignment);
  } catch (...) {
    return nullptr;
  }
}

constexpr std::size_t kPlain = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

}  // namespace

void* operator new(std::size_t size) {
  return Obtain(size, kPlain);
}
void* operator new[](std::size_t size) {
  return Obtain(size, kPlain);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return ObtainOrNull(size, kPlain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return ObtainOrNull(size, kPlain);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return Obtain(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return Obtain(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return ObtainOrNull(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return ObtainOrNull(size, static_cast<std::size_t>(alignment));
}

// A block knows its arena, its size and its alignment: every delete is the same.
void operator delete(void* block) noexcept {
  base::TArena::Free(block);
}
void operator delete[](void* block) noexcept {
  base::TArena::Free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  base::TArena::Free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  base::TArena::Free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  base::TArena::Free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  base::TArena::Free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
  base::TArena::Free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
  base::TArena::Free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  base::TArena::Free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  base::TArena::Free(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  base::TArena::Free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  base::TArena::Free(block);
}
