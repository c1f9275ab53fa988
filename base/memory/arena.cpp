#include "base/memory/arena.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <mutex>
#include <new>

#include "base/memory/page_pool.h"

#include "base/memory/address_sanitizer.h"
#ifdef KELVANE_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace base {
namespace {

// Under AddressSanitizer, the bytes of an arena that no block holds are
// marked unreadable, so that reading or writing past a block, or a block
// after it is freed, is reported as it would be for the general allocator.
void Poison([[maybe_unused]] const void* p, [[maybe_unused]] std::size_t n) {
#ifdef KELVANE_ASAN
  ASAN_POISON_MEMORY_REGION(p, n);
#endif
}
void Unpoison([[maybe_unused]] const void* p, [[maybe_unused]] std::size_t n) {
#ifdef KELVANE_ASAN
  ASAN_UNPOISON_MEMORY_REGION(p, n);
#endif
}

// Just before each block's bytes: its arena, its size class, and how far its
// bytes lie from where the block starts (alignment moves them).
struct alignas(16) THeader {
  TArena::TState* Owner;
  std::uint32_t Class;
  std::uint32_t Offset;
};
static_assert(sizeof(THeader) == TArena::kAlignment);

// At the start of each span that small blocks are cut from.
struct alignas(16) TSpan {
  TSpan* Next;
  std::size_t Bytes;
};
static_assert(sizeof(TSpan) % TArena::kAlignment == 0);

// A block of this class is a span of its own, whose first word gives the
// bytes asked of the pool.
constexpr std::uint32_t kLarge = 0xFFFFFFFFu;
// Blocks up to this many bytes, with their header and alignment, are cut
// from spans that the arena holds; larger ones get a span each. An arena's
// first span is one grain, and each next one twice the last up to
// kLargestRefill: the many arenas that hold a few blocks then waste little.
constexpr std::size_t kLargestSmall = std::size_t{16} << 10;
constexpr std::size_t kLargestRefill = std::size_t{128} << 10;

// The size classes: multiples of 16 bytes up to 256, then four to each
// doubling up to kLargestSmall, so that no block wastes more than a quarter
// of itself.
constexpr std::uint32_t kFineClasses = 16;
constexpr std::uint32_t kClasses = kFineClasses + 4 * (14 - 8);
constexpr std::uint32_t ClassOf(std::size_t bytes) {
  if (bytes <= 256) return static_cast<std::uint32_t>((bytes + 15) / 16 - 1);
  const auto p = static_cast<unsigned>(std::bit_width(bytes - 1) - 1);  // 2^p < bytes
  const std::size_t step = std::size_t{1} << (p - 2);
  return static_cast<std::uint32_t>(kFineClasses + (p - 8) * 4 +
                                    (bytes - (std::size_t{1} << p) + step - 1) / step - 1);
}
constexpr std::size_t ClassSize(std::uint32_t c) {
  if (c < kFineClasses) return std::size_t{c + 1} * 16;
  const std::uint32_t k = c - kFineClasses;
  const unsigned p = 8 + k / 4;
  return (std::size_t{1} << p) + std::size_t{k % 4 + 1} * (std::size_t{1} << (p - 2));
}
static_assert(ClassOf(kLargestSmall) == kClasses - 1 && ClassSize(kClasses - 1) == kLargestSmall);
static_assert(ClassOf(257) == kFineClasses && ClassSize(kFineClasses) == 320);
static_assert(ClassOf(640) == ClassOf(513) && ClassSize(ClassOf(513)) == 640);

std::uint8_t* AlignUp(std::uint8_t* p, std::size_t alignment) {
  const auto a = reinterpret_cast<std::uintptr_t>(p);
  return p + ((alignment - a % alignment) % alignment);
}

THeader* HeaderOf(void* block) {
  return static_cast<THeader*>(block) - 1;
}

}  // namespace

// Blocks are cut on 16-byte boundaries, so the state's size keeps to them.
struct alignas(16) TArena::TState {
  std::mutex Lock;
  void* FreeBlocks[kClasses] = {};  // by class, chained through their first word
  std::uint8_t* Next = nullptr;     // what is left of the newest span
  std::uint8_t* End = nullptr;
  TSpan* Spans = nullptr;  // newest first; the oldest holds this state
  std::size_t Live = 0;    // blocks handed out and not freed
  std::size_t Held = 0;    // bytes of spans held
  std::size_t Refill = 0;  // bytes of the next span for small blocks
  bool Orphaned = false;   // the arena is gone

  static TState* Create() noexcept;
  // Gives everything back, this state included.
  void Release() noexcept;
  std::uint8_t* Cut(std::size_t bytes) noexcept;
  void* AllocateSmall(std::size_t size, std::size_t alignment) noexcept;
  void* AllocateLarge(std::size_t size, std::size_t alignment) noexcept;
  // Whether the last reference is gone and the state must be released.
  bool Forget() noexcept {
    --Live;
    return Orphaned && Live == 0;
  }
};

TArena::TState* TArena::TState::Create() noexcept {
  constexpr std::size_t bytes = kSpanGrain;
  auto* span = static_cast<TSpan*>(TakeSpan(bytes));
  if (!span) return nullptr;
  Poison(span, bytes);
  Unpoison(span, sizeof(TSpan) + sizeof(TState));
  span->Next = nullptr;
  span->Bytes = bytes;
  auto* state = ::new (static_cast<void*>(span + 1)) TState;
  state->Spans = span;
  state->Next = reinterpret_cast<std::uint8_t*>(state + 1);
  state->End = reinterpret_cast<std::uint8_t*>(span) + bytes;
  state->Held = bytes;
  state->Refill = 2 * bytes;
  return state;
}

void TArena::TState::Release() noexcept {
  TSpan* span = Spans;
  this->~TState();
  while (span) {
    TSpan* const next = span->Next;
    const std::size_t bytes = span->Bytes;
    Unpoison(span, bytes);
    GiveBackSpan(span, bytes);
    span = next;
  }
}

std::uint8_t* TArena::TState::Cut(std::size_t bytes) noexcept {
  if (static_cast<std::size_t>(End - Next) < bytes) {
    // What is left of the old span is too little to matter.
    const std::size_t spanBytes = std::max(Refill, sizeof(TSpan) + kLargestSmall);
    auto* span = static_cast<TSpan*>(TakeSpan(spanBytes));
    if (!span) return nullptr;
    Poison(span, spanBytes);
    Unpoison(span, sizeof(TSpan));
    span->Next = Spans;
    span->Bytes = spanBytes;
    Spans = span;
    Held += spanBytes;
    Refill = std::min(2 * Refill, kLargestRefill);
    Next = reinterpret_cast<std::uint8_t*>(span + 1);
    End = reinterpret_cast<std::uint8_t*>(span) + spanBytes;
  }
  std::uint8_t* const block = Next;
  Next += bytes;
  return block;
}

void* TArena::TState::AllocateSmall(std::size_t size, std::size_t alignment) noexcept {
  const std::uint32_t c = ClassOf(size + alignment);
  std::uint8_t* block;
  {
    const std::lock_guard<std::mutex> lock(Lock);
    if (void* first = FreeBlocks[c]) {
      block = static_cast<std::uint8_t*>(first);
      FreeBlocks[c] = *static_cast<void**>(first);
    } else if (!(block = Cut(ClassSize(c)))) {
      return nullptr;
    }
    ++Live;
  }
  std::uint8_t* const user = AlignUp(block + sizeof(THeader), alignment);
  Unpoison(block, static_cast<std::size_t>(user - block) + size);
  *HeaderOf(user) = {this, c, static_cast<std::uint32_t>(user - block)};
  return user;
}

void* TArena::TState::AllocateLarge(std::size_t size, std::size_t alignment) noexcept {
  // The span's first word, the header, then the bytes, moved to the boundary.
  const std::size_t bytes = size + alignment + 2 * sizeof(THeader);
  auto* span = static_cast<std::uint8_t*>(TakeSpan(bytes));
  if (!span) return nullptr;
  std::uint8_t* const user = AlignUp(span + 2 * sizeof(THeader), alignment);
  Poison(span, bytes);
  Unpoison(span, static_cast<std::size_t>(user - span) + size);
  *reinterpret_cast<std::size_t*>(span) = bytes;
  *HeaderOf(user) = {this, kLarge, static_cast<std::uint32_t>(user - span)};
  const std::lock_guard<std::mutex> lock(Lock);
  ++Live;
  Held += bytes;
  return user;
}

TArena::~TArena() {
  TState* const state = FState.load(std::memory_order_acquire);
  if (!state) return;
  bool release;
  {
    const std::lock_guard<std::mutex> lock(state->Lock);
    state->Orphaned = true;
    release = state->Live == 0;
  }
  if (release) state->Release();
}

TArena::TState* TArena::State() noexcept {
  TState* state = FState.load(std::memory_order_acquire);
  if (state) return state;
  TState* const fresh = TState::Create();
  if (!fresh) return nullptr;
  if (FState.compare_exchange_strong(state, fresh, std::memory_order_acq_rel)) return fresh;
  fresh->Release();  // another thread was first
  return state;
}

void* TArena::TryAllocate(std::size_t size, std::size_t alignment) noexcept {
  if (alignment < kAlignment) alignment = kAlignment;
  if ((alignment & (alignment - 1)) != 0 || alignment > UINT32_MAX / 2 ||
      size > SIZE_MAX - alignment - 2 * sizeof(THeader))
    return nullptr;
  if (size == 0) size = 1;
  TState* const state = State();
  if (!state) return nullptr;
  return size + alignment <= kLargestSmall ? state->AllocateSmall(size, alignment)
                                           : state->AllocateLarge(size, alignment);
}

void* TArena::Allocate(std::size_t size, std::size_t alignment) {
  void* block = TryAllocate(size, alignment);
  if (!block) throw std::bad_alloc();
  return block;
}

void TArena::Free(void* block) noexcept {
  if (!block) return;
  const THeader header = *HeaderOf(block);
  TState* const state = header.Owner;
  std::uint8_t* const start = static_cast<std::uint8_t*>(block) - header.Offset;
  bool release;
  if (header.Class == kLarge) {
    const std::size_t bytes = *reinterpret_cast<std::size_t*>(start);
    Unpoison(start, bytes);
    GiveBackSpan(start, bytes);
    const std::lock_guard<std::mutex> lock(state->Lock);
    state->Held -= bytes;
    release = state->Forget();
  } else {
    Poison(start, ClassSize(header.Class));
    Unpoison(start, sizeof(void*));
    const std::lock_guard<std::mutex> lock(state->Lock);
    *reinterpret_cast<void**>(start) = state->FreeBlocks[header.Class];
    state->FreeBlocks[header.Class] = start;
    release = state->Forget();
  }
  if (release) state->Release();
}

bool TArena::Owns(const void* block) const noexcept {
  return block && HeaderOf(const_cast<void*>(block))->Owner == FState.load();
}

std::size_t TArena::HeldBytes() const noexcept {
  TState* const state = FState.load(std::memory_order_acquire);
  if (!state) return 0;
  const std::lock_guard<std::mutex> lock(state->Lock);
  return state->Held;
}

namespace {

// Constructed before any code runs and never destroyed: blocks are
// allocated and freed until the last moment of the process.
union TForever {
  constexpr TForever() : Arena() {}
  ~TForever() {}
  TArena Arena;
};
constinit TForever gRun;

constinit thread_local TArena* tScoped = nullptr;

}  // namespace

TArena& RunArena() noexcept {
  return gRun.Arena;
}

TArenaScope::TArenaScope(TArena& arena) noexcept : FPrevious(tScoped) {
  tScoped = &arena;
}

TArenaScope::~TArenaScope() {
  tScoped = FPrevious;
}

TArena& CurrentArena() noexcept {
  return tScoped ? *tScoped : gRun.Arena;
}

}  // namespace base
