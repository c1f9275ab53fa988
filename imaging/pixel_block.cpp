#include "imaging/pixel_block.h"

#include <new>
#include <utility>

#include "base/memory/huge_pages.h"

namespace imaging {

TPixelBlock::TPixelBlock(std::size_t size) : FSize(size) {
  if (size == 0) return;
  // A block under a megabyte comes from the arena in use, whatever a huge
  // page's size.
  if (size >= (std::size_t{1} << 20) && size >= base::HugePageSize()) {
    FData = static_cast<std::uint8_t*>(base::MapHugePages(size));
    if (FData) return;
  }
  FAllocated = std::make_unique<std::uint8_t[]>(size);
  FData = FAllocated.get();
}

TPixelBlock::~TPixelBlock() {
  Release();
}

TPixelBlock::TPixelBlock(TPixelBlock&& other) noexcept
    : FData(std::exchange(other.FData, nullptr)),
      FSize(std::exchange(other.FSize, 0)),
      FAllocated(std::move(other.FAllocated)) {}

TPixelBlock& TPixelBlock::operator=(TPixelBlock&& other) noexcept {
  if (this != &other) {
    Release();
    FData = std::exchange(other.FData, nullptr);
    FSize = std::exchange(other.FSize, 0);
    FAllocated = std::move(other.FAllocated);
  }
  return *this;
}

void TPixelBlock::Release() noexcept {
  if (FData && !FAllocated) base::UnmapHugePages(FData, FSize);
  FAllocated.reset();
  FData = nullptr;
  FSize = 0;
}

}  // namespace imaging
