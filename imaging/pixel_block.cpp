#include "imaging/pixel_block.h"

#include <cstdlib>
#include <new>
#include <utility>

#include "base/huge_pages.h"

namespace imaging {

TPixelBlock::TPixelBlock(std::size_t size) : FSize(size) {
  if (size == 0) return;
  if (size >= base::kHugePageSize) {
    FData = static_cast<std::uint8_t*>(base::MapHugePages(size));
    FMapped = FData != nullptr;
    if (FMapped) return;
  }
  FData = static_cast<std::uint8_t*>(std::calloc(size, 1));
  if (!FData) throw std::bad_alloc();
}

TPixelBlock::~TPixelBlock() {
  Release();
}

TPixelBlock::TPixelBlock(TPixelBlock&& other) noexcept
    : FData(std::exchange(other.FData, nullptr)),
      FSize(std::exchange(other.FSize, 0)),
      FMapped(std::exchange(other.FMapped, false)) {}

TPixelBlock& TPixelBlock::operator=(TPixelBlock&& other) noexcept {
  if (this != &other) {
    Release();
    FData = std::exchange(other.FData, nullptr);
    FSize = std::exchange(other.FSize, 0);
    FMapped = std::exchange(other.FMapped, false);
  }
  return *this;
}

void TPixelBlock::Release() noexcept {
  if (FMapped) {
    base::UnmapHugePages(FData, FSize);
  } else {
    std::free(FData);
  }
  FData = nullptr;
  FSize = 0;
  FMapped = false;
}

}  // namespace imaging
