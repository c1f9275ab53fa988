#include "map/umap.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace umap {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
static_assert(sizeof(TMapData) <= kHugePage);

}  // namespace

std::unique_ptr<TMapData> MapData;

void* TMapData::operator new(std::size_t /*size*/) {
  // Map two huge pages' worth and keep the one aligned huge page inside.
  void* mapping = ::mmap(nullptr, 2 * kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) throw std::bad_alloc();
  auto* base = static_cast<std::uint8_t*>(mapping);
  const auto offset = reinterpret_cast<std::uintptr_t>(base) % kHugePage;
  std::uint8_t* aligned = offset == 0 ? base : base + (kHugePage - offset);
  if (aligned > base) ::munmap(base, static_cast<std::size_t>(aligned - base));
  const std::uint8_t* end = base + 2 * kHugePage;
  if (end > aligned + kHugePage) ::munmap(aligned + kHugePage, static_cast<std::size_t>(end - (aligned + kHugePage)));
  ::madvise(aligned, kHugePage, MADV_HUGEPAGE);
  return aligned;
}

void TMapData::operator delete(void* block, std::size_t /*size*/) noexcept {
  if (block) ::munmap(block, kHugePage);
}

}  // namespace umap
