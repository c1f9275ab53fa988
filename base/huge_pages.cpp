/*
 * Gets a block on a 2 MB boundary out of mmap, which promises only page alignment, by mapping one
 * huge page too many and trimming both ends. Both functions round the size alike, so the size
 * first asked for is enough to unmap the whole block.
 */
#include "base/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace base {
namespace {

std::size_t Rounded(std::size_t size) {
  return (size + kHugePageSize - 1) & ~(kHugePageSize - 1);
}

}  // namespace

void* MapHugePages(std::size_t size) noexcept {
  const std::size_t length = Rounded(size);
  // A size less than 2 MB short of the type's maximum wraps to 0 when rounded up.
  if (length < size) return nullptr;
  // Map one huge page more than needed, then give back what lies outside the
  // aligned block.
  void* mapping = ::mmap(nullptr, length + kHugePageSize, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  auto* base = static_cast<std::uint8_t*>(mapping);
  const auto misalignment = reinterpret_cast<std::uintptr_t>(base) % kHugePageSize;
  // For 4 MB mapped at 5 MB, the block starts at 6 MB; 5 to 6 and 10 to 11 go back.
  std::uint8_t* aligned = misalignment == 0 ? base : base + (kHugePageSize - misalignment);
  if (aligned > base) ::munmap(base, static_cast<std::size_t>(aligned - base));
  std::uint8_t* const end = base + length + kHugePageSize;
  if (end > aligned + length)
    ::munmap(aligned + length, static_cast<std::size_t>(end - (aligned + length)));
  ::madvise(aligned, length, MADV_HUGEPAGE);
  return aligned;
}

void UnmapHugePages(void* block, std::size_t size) noexcept {
  if (block) ::munmap(block, Rounded(size));
}

}  // namespace base
