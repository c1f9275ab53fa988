#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace base {

// Large copies by a string move run at a tenth of their speed on some
// processors (AMD's, measured on EPYC: 64 KB in 25 to 45 us instead of 2.6)
// when the bytes go 1 to 31 bytes further into a page than they come from:
// the stores seem to wait on the loads that follow them. The C library
// copies large blocks so, and the system copies a read or a write so.
constexpr std::size_t kPageBytes = 4096;
constexpr std::size_t kSlowestApart = 31;

// The first byte at or after block that lies place bytes (less than a page)
// into a page: a buffer of n bytes so placed needs n + kPageBytes + place.
inline std::uint8_t* PlacedInPage(std::uint8_t* block, std::size_t place) {
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  return block + (kPageBytes - address % kPageBytes) % kPageBytes + place;
}

// Whether bytes copied from `from` to `to` lie so.
inline bool SlowlyApart(std::uintptr_t to, std::uintptr_t from) {
  const std::size_t apart = static_cast<std::size_t>((to - from) % kPageBytes);
  return apart >= 1 && apart <= kSlowestApart;
}

// std::memcpy, but in 32-byte blocks where that is faster: blocks that do
// not overlap, n bytes at to and at from.
inline void CopyBytes(void* to, const void* from, std::size_t n) {
  constexpr std::size_t kBlock = 32;
  if (n < 2048 ||
      !SlowlyApart(reinterpret_cast<std::uintptr_t>(to), reinterpret_cast<std::uintptr_t>(from))) {
    std::memcpy(to, from, n);
    return;
  }
  auto* out = static_cast<std::uint8_t*>(to);
  const auto* in = static_cast<const std::uint8_t*>(from);
  std::size_t i = 0;
  for (; i + kBlock <= n; i += kBlock) std::memcpy(out + i, in + i, kBlock);
  std::memcpy(out + n - kBlock, in + n - kBlock, kBlock);
}

}  // namespace base
