#include "imaging/pixel_block.h"

#include <cstring>
#include <new>
#include <utility>

#include "base/memory/huge_pages.h"
#include "base/memory/page_pool.h"

namespace imaging {

TPixelBlock::TPixelBlock(std::size_t size) : FSize(size) {
  if (size == 0) return;
  // A block under a megabyte comes from the arena in use, whatever a huge
  // page's size.
  if (size >= (std::size_t{1} << 20) && size >= base::HugePageSize()) {
    // From the pool that the arenas share, which counts it with theirs: a
    // span of this size is a mapping of its own, zero when fresh, but a span
    // cut again is not.
    FData = static_cast<std::uint8_t*>(base::TakeSpan(size));
    if (FData) {
      std::memset(FData, 0, size);
      return;
    }
  }
  FAllocated = std::make_unique<TLine[]>((size + sizeof(TLine) - 1) / sizeof(TLine));
  FData = FAllocated[0].Bytes;
}

TPixelBlock::TPixelBlock(const std::uint8_t* constant, std::size_t size)
    : FData(const_cast<std::uint8_t*>(constant)), FSize(size), FBorrowed(true) {}

TPixelBlock::~TPixelBlock() {
  Release();
}

TPixelBlock::TPixelBlock(TPixelBlock&& other) noexcept
    : FData(std::exchange(other.FData, nullptr)),
      FSize(std::exchange(other.FSize, 0)),
      FAllocated(std::move(other.FAllocated)),
      FBorrowed(std::exchange(other.FBorrowed, false)) {}

TPixelBlock& TPixelBlock::operator=(TPixelBlock&& other) noexcept {
  if (this != &other) {
    Release();
    FData = std::exchange(other.FData, nullptr);
    FSize = std::exchange(other.FSize, 0);
    FAllocated = std::move(other.FAllocated);
    FBorrowed = std::exchange(other.FBorrowed, false);
  }
  return *this;
}

void TPixelBlock::Release() noexcept {
  if (FData && !FAllocated && !FBorrowed) base::GiveBackSpan(FData, FSize);
  FAllocated.reset();
  FData = nullptr;
  FSize = 0;
  FBorrowed = false;
}

}  // namespace imaging
