#include "pixel_block.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>
#include <utility>

namespace imaging {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

TPixelBlock::TPixelBlock(std::size_t size) : FSize(size) {
  if (size == 0) return;
  if (size >= kHugePage) {
    // Over-map by one huge page so that the block can start on a boundary.
    const std::size_t length = size + kHugePage;
    void* mapping = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping != MAP_FAILED) {
      auto base = reinterpret_cast<std::uintptr_t>(mapping);
      auto aligned = (base + kHugePage - 1) & ~(kHugePage - 1);
      FData = reinterpret_cast<std::uint8_t*>(aligned);
      FMapping = mapping;
      FMappingSize = length;
      ::madvise(FData, size, MADV_HUGEPAGE);
      return;
    }
  }
  FData = static_cast<std::uint8_t*>(std::calloc(size, 1));
  if (!FData) throw std::bad_alloc();
}

TPixelBlock::~TPixelBlock() { Release(); }

TPixelBlock::TPixelBlock(TPixelBlock&& other) noexcept
    : FData(std::exchange(other.FData, nullptr)),
      FSize(std::exchange(other.FSize, 0)),
      FMapping(std::exchange(other.FMapping, nullptr)),
      FMappingSize(std::exchange(other.FMappingSize, 0)) {}

TPixelBlock& TPixelBlock::operator=(TPixelBlock&& other) noexcept {
  if (this != &other) {
    Release();
    FData = std::exchange(other.FData, nullptr);
    FSize = std::exchange(other.FSize, 0);
    FMapping = std::exchange(other.FMapping, nullptr);
    FMappingSize = std::exchange(other.FMappingSize, 0);
  }
  return *this;
}

void TPixelBlock::Release() noexcept {
  if (FMapping) {
    ::munmap(FMapping, FMappingSize);
  } else {
    std::free(FData);
  }
  FData = nullptr;
  FMapping = nullptr;
  FSize = FMappingSize = 0;
}

}  // namespace imaging
