#include "compress/adler32.h"

namespace compress {
namespace {

constexpr std::uint32_t kModulus = 65521;
// The most bytes whose sums cannot overflow 32 bits before they are reduced.
constexpr std::size_t kMostBeforeReducing = 5552;

}  // namespace

std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t size) {
  std::uint32_t a = adler & 0xFFFF, b = adler >> 16;
  while (size > 0) {
    std::size_t n = size < kMostBeforeReducing ? size : kMostBeforeReducing;
    size -= n;
    for (; n >= 8; n -= 8, data += 8) {
      // b gains a eight times over and each byte once per step after it.
      b += 8 * a + 8u * data[0] + 7u * data[1] + 6u * data[2] + 5u * data[3] + 4u * data[4] +
           3u * data[5] + 2u * data[6] + data[7];
      a += 0u + data[0] + data[1] + data[2] + data[3] + data[4] + data[5] + data[6] + data[7];
    }
    for (; n > 0; --n) {
      a += *data++;
      b += a;
    }
    a %= kModulus;
    b %= kModulus;
  }
  return b << 16 | a;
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
