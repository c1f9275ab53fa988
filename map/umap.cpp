#include "map/umap.h"

#include "base/memory/zeroed_block.h"

namespace umap {

std::unique_ptr<TMapData> MapData;

std::unique_ptr<TMapData> TMapData::Create() {
  // operator new gives zero memory, so the grid needs no writing; the other
  // fields are set as the constructor sets them.
  return std::unique_ptr<TMapData>(new TMapData(TOnZeroedMemory{}));
}

void* TMapData::operator new(std::size_t size) {
  return base::AllocateZeroed(size);
}

void TMapData::operator delete(void* block, std::size_t size) noexcept {
  base::FreeZeroed(block, size);
}

}  // namespace umap
