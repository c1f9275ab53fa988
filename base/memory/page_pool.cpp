#include "base/memory/page_pool.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "base/memory/huge_pages.h"

namespace base {
namespace {

// A mapping (ordinary pages for the first, huge pages after) cut into grains. The first grains hold
// this record and the map of the grains in use, one bit each.
struct TExtent {
  TExtent* Next;
  std::size_t Grains;
  std::uint64_t* Used;
  // Of ordinary pages: the grains from here on have never been handed out,
  // so their pages are not present yet.
  std::size_t Untouched;
  bool Ordinary;
};

constexpr std::size_t kBits = 64;

// The first extent, on ordinary pages: a run of a small map allocates a few
// hundred KB, and touches a page of it only where it puts a block, so it
// pays neither for reading the size of a huge page nor for zeroing one.
constexpr std::size_t kFirstExtentBytes = std::size_t{1} << 20;

// Every later extent: a few huge pages at a time, for the large pictures,
// which fill them anyway; a run fits in one or two.
std::size_t ExtentBytes() {
  const std::size_t unit = HugePageSize();
  const std::size_t wanted = std::size_t{4} << 20;
  return std::max(unit, (wanted + unit - 1) / unit * unit);
}

// The pool's lock: set up before any code runs and never torn down, as a
// std::mutex is not everywhere, and rarely waited for.
class TSpinLock {
 public:
  void lock() noexcept {
    while (FTaken.test_and_set(std::memory_order_acquire))
      while (FTaken.test(std::memory_order_relaxed)) std::this_thread::yield();
  }
  void unlock() noexcept { FTaken.clear(std::memory_order_release); }

 private:
  std::atomic_flag FTaken;
};

constinit TSpinLock gLock;
constinit TExtent* gExtents = nullptr;  // oldest first: spans are cut low
constinit std::size_t gInUse = 0;
constinit std::size_t gPeak = 0;  // the most gInUse has been since the last reset

void Count(std::size_t bytes) {
  gInUse += bytes;
  gPeak = std::max(gPeak, gInUse);
}

std::size_t GrainsOf(std::size_t bytes) {
  return bytes / kSpanGrain + (bytes % kSpanGrain != 0);
}

bool IsUsed(const TExtent& e, std::size_t g) {
  return (e.Used[g / kBits] >> (g % kBits)) & 1;
}
void Mark(TExtent& e, std::size_t first, std::size_t count, bool used) {
  for (std::size_t g = first; g < first + count; ++g) {
    const std::uint64_t bit = std::uint64_t{1} << (g % kBits);
    e.Used[g / kBits] = used ? e.Used[g / kBits] | bit : e.Used[g / kBits] & ~bit;
  }
}

// The grains the record and its map take.
std::size_t HeaderGrains(std::size_t grains) {
  const std::size_t words = (grains + kBits - 1) / kBits;
  return GrainsOf(sizeof(TExtent) + words * sizeof(std::uint64_t));
}

TExtent* NewExtent(bool huge) {
  const std::size_t bytes = huge ? ExtentBytes() : kFirstExtentBytes;
  void* mapping = huge ? MapHugePages(bytes) : MapPages(bytes);
  if (!mapping) return nullptr;
  auto* extent = static_cast<TExtent*>(mapping);
  extent->Next = nullptr;
  extent->Grains = bytes / kSpanGrain;
  extent->Ordinary = !huge;
  extent->Used = reinterpret_cast<std::uint64_t*>(extent + 1);  // zero, as mapped
  Mark(*extent, 0, HeaderGrains(extent->Grains), true);
  extent->Untouched = HeaderGrains(extent->Grains);
  return extent;
}

// The first of count free grains in a row, or 0 (grain 0 is never free).
std::size_t FindFree(const TExtent& e, std::size_t count) {
  std::size_t run = 0;
  for (std::size_t g = 0; g < e.Grains; ++g) {
    run = IsUsed(e, g) ? 0 : run + 1;
    if (run == count) return g + 1 - count;
  }
  return 0;
}

std::uint8_t* GrainAddress(TExtent& e, std::size_t g) {
  return reinterpret_cast<std::uint8_t*>(&e) + g * kSpanGrain;
}

// Whether a span of this many grains gets a mapping of its own, as it does
// not fit in a fresh extent of huge pages.
bool Dedicated(std::size_t grains) {
  const std::size_t perExtent = ExtentBytes() / kSpanGrain;
  return grains > perExtent - HeaderGrains(perExtent);
}

// The first free grain of count in a row in the extents there are, marked
// as used, or nullptr; link is left at the end of the extents.
std::uint8_t* CutFromExtents(std::size_t grains, TExtent**& link) {
  for (link = &gExtents; *link; link = &(*link)->Next) {
    TExtent& e = **link;
    if (const std::size_t first = FindFree(e, grains)) {
      Mark(e, first, grains, true);
      Count(grains * kSpanGrain);
      // A span is written soon after it is cut: fresh ordinary pages are
      // made present in one go rather than by a fault for each.
      if (e.Ordinary && first + grains > e.Untouched) {
        const std::size_t from = std::max(first, e.Untouched);
        PopulatePages(GrainAddress(e, from), (first + grains - from) * kSpanGrain);
        e.Untouched = first + grains;
      }
      return GrainAddress(e, first);
    }
  }
  return nullptr;
}

}  // namespace

void* TakeSpan(std::size_t bytes) noexcept {
  const std::size_t grains = GrainsOf(bytes == 0 ? 1 : bytes);
  if (grains > SIZE_MAX / kSpanGrain) return nullptr;
  {
    const std::lock_guard<TSpinLock> lock(gLock);
    TExtent** link = nullptr;
    if (std::uint8_t* span = CutFromExtents(grains, link)) return span;
    // The first extent, on ordinary pages, for what fits in it.
    const std::size_t firstGrains = kFirstExtentBytes / kSpanGrain;
    if (!gExtents && grains <= firstGrains - HeaderGrains(firstGrains)) {
      TExtent* extent = NewExtent(false);
      if (!extent) return nullptr;
      *link = extent;
      return CutFromExtents(grains, link);
    }
  }
  // Beyond it, huge pages: the size of one is asked of the system only now.
  if (Dedicated(grains)) {
    void* span = MapHugePages(grains * kSpanGrain);
    if (span) {
      const std::lock_guard<TSpinLock> lock(gLock);
      Count(grains * kSpanGrain);
    }
    return span;
  }
  const std::lock_guard<TSpinLock> lock(gLock);
  // Another thread may have added an extent meanwhile.
  TExtent** link = nullptr;
  if (std::uint8_t* span = CutFromExtents(grains, link)) return span;
  TExtent* extent = NewExtent(true);
  if (!extent) return nullptr;
  *link = extent;
  return CutFromExtents(grains, link);
}

void GiveBackSpan(void* span, std::size_t bytes) noexcept {
  if (!span) return;
  const std::size_t grains = GrainsOf(bytes == 0 ? 1 : bytes);
  const auto address = reinterpret_cast<std::uintptr_t>(span);
  {
    const std::lock_guard<TSpinLock> lock(gLock);
    gInUse -= grains * kSpanGrain;
    for (TExtent* e = gExtents; e; e = e->Next) {
      const auto start = reinterpret_cast<std::uintptr_t>(e);
      if (address > start && address < start + e->Grains * kSpanGrain) {
        Mark(*e, (address - start) / kSpanGrain, grains, false);
        return;
      }
    }
  }
  // In no extent: a mapping of its own.
  UnmapHugePages(span, grains * kSpanGrain);
}

void CountMappedBytes(std::size_t bytes, bool mapped) noexcept {
  const std::size_t grains = GrainsOf(bytes == 0 ? 1 : bytes);
  const std::lock_guard<TSpinLock> lock(gLock);
  if (mapped)
    Count(grains * kSpanGrain);
  else
    gInUse -= grains * kSpanGrain;
}

std::size_t PeakSpanBytes() noexcept {
  const std::lock_guard<TSpinLock> lock(gLock);
  return gPeak;
}

void ResetPeakSpanBytes() noexcept {
  const std::lock_guard<TSpinLock> lock(gLock);
  gPeak = gInUse;
}

std::size_t SpanBytesInUse() noexcept {
  const std::lock_guard<TSpinLock> lock(gLock);
  return gInUse;
}

}  // namespace base
