// ReserveHeap shapes the heap of glibc's allocator, which Windows has not:
// there it leaves the heap as it is.
#include "base/heap.h"

namespace base {

void ReserveHeap(std::size_t /*reserve*/, std::size_t /*threshold*/) noexcept {}

}  // namespace base
