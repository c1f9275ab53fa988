#include "base/heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <limits>

#include "base/huge_pages.h"

namespace base {

void ReserveHeap(std::size_t reserve, std::size_t threshold) noexcept {
  constexpr auto kIntMax = static_cast<std::size_t>(std::numeric_limits<int>::max());
  if (reserve > kIntMax / 2 || threshold > kIntMax) return;
  ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(threshold));
  ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * reserve));
  ::mallopt(M_TOP_PAD, static_cast<int>(reserve));
  // A huge page can back a stretch of the heap only while nothing in it has
  // been touched, so the growth has to be marked before the allocator
  // writes there. The steps: use up what the heap has free (that block is
  // kept, untouched); move the heap's end to one page below a huge-page
  // boundary, which the allocator takes for another user of the heap; then
  // make it grow by a small block, whose bookkeeping stays in that page;
  // then mark the growth from the boundary on.
  static void* used = nullptr;  // the heap's free space, kept for good
  const std::size_t spare = ::mallinfo2().keepcost;
  if (spare > 256 && !(used = std::malloc(spare - 256))) return;
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
  const std::uintptr_t boundary =
      (end + page + kHugePageSize - 1) & ~std::uintptr_t{kHugePageSize - 1};
  if (::sbrk(static_cast<intptr_t>(boundary - page - end)) == reinterpret_cast<void*>(-1)) return;
  void* probe = std::malloc(1024);
  if (!probe) return;
  const auto to = reinterpret_cast<std::uintptr_t>(::sbrk(0)) & ~std::uintptr_t{kHugePageSize - 1};
  if (to > boundary) ::madvise(reinterpret_cast<void*>(boundary), to - boundary, MADV_HUGEPAGE);
  std::free(probe);
}

}  // namespace base
