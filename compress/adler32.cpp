#include "compress/adler32.h"

#include <algorithm>
#include <array>

namespace compress {
namespace {

constexpr std::uint32_t kModulus = 65521;
// The most bytes whose sums cannot overflow 32 bits before they are reduced.
constexpr std::size_t kMostBeforeReducing = 5552;
constexpr std::size_t kColumns = 16;

}  // namespace

// The bytes are taken 16 at a time, as 16 columns. Over a stretch of blocks,
// each column keeps the sum of its bytes and the sum of those sums before
// each block, which is how many times over each byte is added to b by the
// blocks after its own. Only adds in the loop, which the compiler does for
// all the columns at once; the weights within a block are applied once at
// the end of the stretch.
std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t size) {
  std::uint32_t a = adler & 0xFFFF, b = adler >> 16;
  while (size >= kColumns) {
    const std::size_t blocks = std::min(size, kMostBeforeReducing) / kColumns;
    std::array<std::uint32_t, kColumns> sum{}, sumsBefore{};
    for (std::size_t k = 0; k < blocks; ++k, data += kColumns) {
      // Kept a loop, which the compiler does for all the columns at once;
      // unrolled, it would add them one by one.
#pragma GCC unroll 1
      for (std::size_t j = 0; j < kColumns; ++j) {
        sumsBefore[j] += sum[j];
        sum[j] += data[j];
      }
    }
    // A byte in column j of block k of blocks adds to b once for each of
    // the kColumns * (blocks - k) - j steps from it to the end.
    std::uint64_t bytes = 0, fromBlocksAfter = 0, withinBlock = 0;
    for (std::size_t j = 0; j < kColumns; ++j) {
      bytes += sum[j];
      fromBlocksAfter += sumsBefore[j];
      withinBlock += (kColumns - j) * std::uint64_t{sum[j]};
    }
    const std::size_t n = blocks * kColumns;
    b = static_cast<std::uint32_t>(
        (b + std::uint64_t{n} * a + kColumns * fromBlocksAfter + withinBlock) % kModulus);
    a = static_cast<std::uint32_t>((a + bytes) % kModulus);
    size -= n;
  }
  // Fewer than kColumns bytes are left.
  for (; size > 0; --size) {
    a += *data++;
    b += a;
  }
  return b % kModulus << 16 | a % kModulus;
}

std::uint32_t CombineAdler32(std::uint32_t first, std::uint32_t second, std::uint64_t secondSize) {
  // Over the second piece, a grows by its byte sum and b by its own b plus
  // the first piece's a once for each of its bytes; both start from 1, not 0.
  const std::uint32_t n = static_cast<std::uint32_t>(secondSize % kModulus);
  const std::uint32_t a1 = first & 0xFFFF, b1 = first >> 16;
  const std::uint32_t a2 = second & 0xFFFF, b2 = second >> 16;
  const std::uint32_t a = (a1 + a2 + kModulus - 1) % kModulus;
  const std::uint64_t b = std::uint64_t{b1} + b2 + std::uint64_t{n} * a1 + kModulus - n;
  return static_cast<std::uint32_t>(b % kModulus) << 16 | a;
}

}  // namespace compress
