#include "map/umap.h"

#include <new>

#include "base/huge_pages.h"

namespace umap {

static_assert(sizeof(TMapData) <= base::kHugePageSize);

std::unique_ptr<TMapData> MapData;

void* TMapData::operator new(std::size_t size) {
  void* block = base::MapHugePages(size);
  if (!block) throw std::bad_alloc();
  return block;
}

void TMapData::operator delete(void* block, std::size_t size) noexcept {
  base::UnmapHugePages(block, size);
}

}  // namespace umap
