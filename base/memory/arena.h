#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

// Arenas: memory that the code which needs it owns, taken from the system in
// huge pages (see page_pool.h). A run of the programs allocates a few
// megabytes in thousands of small blocks; from the general allocator each
// fresh 4 KB page of them costs a page fault, which on a virtual machine
// costs as much as drawing hundreds of tiles. From an arena they cost a
// fault or two for each huge page.
//
// An arena hands out blocks of any size and alignment; a block freed goes
// back to its arena and is handed out again for a block of the same size
// class. Any thread may allocate and free. The arena's memory goes back to
// the pool once the arena is destroyed and every block it handed out is
// freed, in either order: a block may outlive the arena that made it.
namespace base {

class TArena {
 public:
  // The alignment of every block unless more is asked for.
  static constexpr std::size_t kAlignment = 16;

  // Takes no memory until the first block.
  constexpr TArena() noexcept = default;
  ~TArena();
  TArena(const TArena&) = delete;
  TArena& operator=(const TArena&) = delete;

  // A block of at least size bytes on a boundary of alignment, a power of
  // two; raises std::bad_alloc when there is no memory.
  void* Allocate(std::size_t size, std::size_t alignment = kAlignment);
  // The same, or nullptr.
  void* TryAllocate(std::size_t size, std::size_t alignment = kAlignment) noexcept;
  // Frees a block of any arena; nullptr is ignored.
  static void Free(void* block) noexcept;

  // Whether block came from this arena.
  bool Owns(const void* block) const noexcept;
  // The bytes this arena holds in spans of the pool, in use or free.
  std::size_t HeldBytes() const noexcept;

  struct TState;

 private:
  TState* State() noexcept;

  std::atomic<TState*> FState = nullptr;
};

// Frees arena blocks held in a std::unique_ptr.
struct TArenaFree {
  void operator()(void* block) const noexcept { TArena::Free(block); }
};
template <class T>
using TArenaPtr = std::unique_ptr<T, TArenaFree>;

// The arena of the whole run, never destroyed: where operator new takes its
// blocks outside a scope (see below).
TArena& RunArena() noexcept;

// While a scope lives, operator new on its thread takes its blocks from the
// scope's arena: everything that code under it allocates, down to the
// standard containers, is then that arena's. Scopes nest. Builds with the
// sanitizers keep their own operator new, which this does not change.
class TArenaScope {
 public:
  explicit TArenaScope(TArena& arena) noexcept;
  ~TArenaScope();
  TArenaScope(const TArenaScope&) = delete;
  TArenaScope& operator=(const TArenaScope&) = delete;

 private:
  TArena* FPrevious;
};

// The arena of this thread's innermost scope, or the run's.
TArena& CurrentArena() noexcept;

}  // namespace base
