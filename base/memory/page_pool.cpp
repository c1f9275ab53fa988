#include "base/memory/page_pool.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/memory/huge_pages.h"

namespace base {
namespace {

// A mapping of huge pages, cut into grains. The first grains hold this
// record and the map of the grains in use, one bit each.
struct TExtent {
  TExtent* Next;
  std::size_t Grains;
  std::uint64_t* Used;
  // The grains from here on have never been handed out: they are zero, as
  // mapped. Spans are cut low, so this only grows.
  std::size_t Untouched;
  // Where the extent's huge pages start: the grains below lie on ordinary
  // pages (see UseHugePages). Of those, once the run uses huge pages, only
  // the grains below TouchedBelow are cut again: they are faulted in
  // already, and the rest would cost a fault for each page.
  std::size_t HugeFrom;
  std::size_t TouchedBelow;
};

constexpr std::size_t kBits = 64;

std::size_t ExtentBytes() {
  // A few huge pages at a time: a run of the programs fits in one or two.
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
constinit bool gHugePages = false;      // whether the run has asked for huge pages
constinit bool gMapping = false;        // a thread is making an extent, outside the lock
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

// The grains of one huge page, at least one.
std::size_t HugePageGrains() {
  return std::max<std::size_t>(1, HugePageSize() / kSpanGrain);
}

// A new extent, on huge pages or not: made outside the pool's lock (see Cut).
TExtent* NewExtent(bool hugePages) {
  const std::size_t bytes = ExtentBytes();
  void* mapping = hugePages ? MapHugePages(bytes) : MapAlignedPages(bytes);
  if (!mapping) return nullptr;
  auto* extent = static_cast<TExtent*>(mapping);
  extent->Next = nullptr;
  extent->Grains = bytes / kSpanGrain;
  extent->Used = reinterpret_cast<std::uint64_t*>(extent + 1);  // zero, as mapped
  Mark(*extent, 0, HeaderGrains(extent->Grains), true);
  extent->Untouched = HeaderGrains(extent->Grains);
  extent->HugeFrom = hugePages ? 0 : extent->Grains;
  extent->TouchedBelow = extent->Grains;
  return extent;
}

// Whether grain g may be cut: any free grain on ordinary pages, but once the
// run uses huge pages only those that are faulted in already.
bool Cuttable(const TExtent& e, std::size_t g) {
  if (IsUsed(e, g)) return false;
  return !gHugePages || g >= e.HugeFrom || g < e.TouchedBelow;
}

// The first of count free grains in a row, or 0 (grain 0 is never free).
std::size_t FindFree(const TExtent& e, std::size_t count) {
  std::size_t run = 0;
  for (std::size_t g = 0; g < e.Grains; ++g) {
    run = Cuttable(e, g) ? run + 1 : 0;
    if (run == count) return g + 1 - count;
  }
  return 0;
}

std::uint8_t* GrainAddress(TExtent& e, std::size_t g) {
  return reinterpret_cast<std::uint8_t*>(&e) + g * kSpanGrain;
}

// The huge pages of an extent that no span has touched yet, marked for huge
// pages; those touched stay on their ordinary pages. Under the lock.
void MarkUntouchedForHugePages(TExtent& e) {
  const std::size_t perPage = HugePageGrains();
  const std::size_t first = std::min(e.Grains, (e.Untouched + perPage - 1) / perPage * perPage);
  if (first < e.Grains) MarkForHugePages(GrainAddress(e, first), (e.Grains - first) * kSpanGrain);
  e.HugeFrom = first;
  e.TouchedBelow = e.Untouched;
}

bool Dedicated(std::size_t grains) {
  const std::size_t perExtent = ExtentBytes() / kSpanGrain;
  return grains > perExtent - HeaderGrains(perExtent);
}

// Under the lock: a span of grains grains from the extents there are, or
// null when none has room; unwritten as for Cut.
std::uint8_t* CutFromExtents(std::size_t grains, std::size_t& unwritten) {
  for (TExtent* e = gExtents; e; e = e->Next) {
    const std::size_t first = FindFree(*e, grains);
    if (first == 0) continue;
    Mark(*e, first, grains, true);
    Count(grains * kSpanGrain);
    unwritten = (std::min(first + grains, std::max(first, e->Untouched)) - first) * kSpanGrain;
    e->Untouched = std::max(e->Untouched, first + grains);
    return GrainAddress(*e, first);
  }
  return nullptr;
}

// A span of grains grains; unwritten says how many of its first bytes may
// hold what an earlier span left there (the rest is zero, as mapped).
std::uint8_t* Cut(std::size_t grains, std::size_t& unwritten) {
  if (grains > SIZE_MAX / kSpanGrain) return nullptr;
  if (Dedicated(grains)) {
    auto* span = static_cast<std::uint8_t*>(MapHugePages(grains * kSpanGrain));
    if (span) {
      const std::lock_guard<TSpinLock> lock(gLock);
      Count(grains * kSpanGrain);
    }
    unwritten = 0;
    return span;
  }
  for (;;) {
    bool mapHere = false, hugePages = false;
    {
      const std::lock_guard<TSpinLock> lock(gLock);
      if (std::uint8_t* span = CutFromExtents(grains, unwritten)) return span;
      if (!gMapping) {
        gMapping = true;
        mapHere = true;
        hugePages = gHugePages;
      }
    }
    if (!mapHere) {
      // Another thread is making an extent, which will have room.
      std::this_thread::yield();
      continue;
    }
    // Made outside the lock: writing its record faults in the extent's first
    // page, on huge pages 2 MB that the system zeroes first, and every
    // thread that wanted a span, from any extent, waited meanwhile.
    TExtent* const extent = NewExtent(hugePages);
    const std::lock_guard<TSpinLock> lock(gLock);
    gMapping = false;
    if (!extent) return nullptr;
    // The run asked for huge pages meanwhile.
    if (gHugePages && !hugePages) MarkUntouchedForHugePages(*extent);
    TExtent** link = &gExtents;
    while (*link) link = &(*link)->Next;
    *link = extent;
  }
}

}  // namespace

void* TakeSpan(std::size_t bytes) noexcept {
  std::size_t unwritten = 0;
  return Cut(GrainsOf(bytes == 0 ? 1 : bytes), unwritten);
}

void* TakeZeroedSpan(std::size_t bytes) noexcept {
  std::size_t unwritten = 0;
  std::uint8_t* span = Cut(GrainsOf(bytes == 0 ? 1 : bytes), unwritten);
  // Only what earlier spans may have written needs zeroing: a span of
  // grains never handed out costs no write, and its pages no fault until
  // they are used.
  if (span) std::memset(span, 0, std::min(unwritten, bytes));
  return span;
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

void UseHugePages() noexcept {
  const std::lock_guard<TSpinLock> lock(gLock);
  if (gHugePages) return;
  gHugePages = true;
  for (TExtent* e = gExtents; e; e = e->Next) MarkUntouchedForHugePages(*e);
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
