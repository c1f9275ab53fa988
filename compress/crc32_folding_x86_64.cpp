// crc32_folding.h on x86-64, with PCLMULQDQ where the processor has it.
//
// The remainder is carried in four 128-bit lanes, each folded 512 bits on
// per step: a lane's two 64-bit halves are multiplied by x^(512+64) and
// x^512 modulo P (as bit-reflected constants) and added to the next 64
// bytes. The lanes are then folded into one, 128 bits at a time, and that
// is reduced to 32 bits, the last step by Barrett's reduction. The
// constants are those of the reflected polynomial 0xEDB88320, shifted as
// the reflected multiplication needs.
#include <cpuid.h>
#include <immintrin.h>

#include "compress/crc32_folding.h"

namespace compress {
namespace {

#define KELVANE_CLMUL __attribute__((target("pclmul,sse4.1")))

// x^(4*128+32) and x^(4*128-32) mod P, for folding a lane by 512 bits.
constexpr long long kFold512Low = 0x154442bd4, kFold512High = 0x1c6e41596;
// x^(128+32) and x^(128-32) mod P, for folding by 128 bits.
constexpr long long kFold128Low = 0x1751997d0, kFold128High = 0x0ccaa009e;
// x^64 mod P, for the fold from 64 bits to 32.
constexpr long long kFold64 = 0x163cd6124;
// P itself and the quotient x^64 / P, for Barrett's reduction.
constexpr long long kPolynomial = 0x1db710641, kQuotient = 0x1f7011641;

KELVANE_CLMUL inline __m128i Load(const std::uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// lane's two halves multiplied by the two constants of k, plus next.
KELVANE_CLMUL inline __m128i Fold(__m128i lane, __m128i k, __m128i next) {
  return _mm_xor_si128(
      _mm_xor_si128(_mm_clmulepi64_si128(lane, k, 0x00), _mm_clmulepi64_si128(lane, k, 0x11)),
      next);
}

}  // namespace

KELVANE_CLMUL std::uint32_t FoldCrc32(std::uint32_t state, const std::uint8_t* data,
                                      std::size_t blocks) {
  __m128i lane0 = _mm_xor_si128(Load(data), _mm_cvtsi32_si128(static_cast<int>(state)));
  __m128i lane1 = Load(data + 16), lane2 = Load(data + 32), lane3 = Load(data + 48);
  data += 64;
  blocks -= 4;
  const __m128i by512 = _mm_set_epi64x(kFold512High, kFold512Low);
  for (; blocks >= 4; blocks -= 4, data += 64) {
    lane0 = Fold(lane0, by512, Load(data));
    lane1 = Fold(lane1, by512, Load(data + 16));
    lane2 = Fold(lane2, by512, Load(data + 32));
    lane3 = Fold(lane3, by512, Load(data + 48));
  }
  const __m128i by128 = _mm_set_epi64x(kFold128High, kFold128Low);
  __m128i r = Fold(lane0, by128, lane1);
  r = Fold(r, by128, lane2);
  r = Fold(r, by128, lane3);
  for (; blocks > 0; --blocks, data += 16) r = Fold(r, by128, Load(data));

  // 128 bits to 64, which also appends the 32 zero bits the remainder needs.
  r = _mm_xor_si128(_mm_srli_si128(r, 8), _mm_clmulepi64_si128(by128, r, 0x01));
  // 64 bits to 32.
  const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
  r = _mm_xor_si128(_mm_srli_si128(r, 4), _mm_clmulepi64_si128(_mm_and_si128(r, low32),
                                                               _mm_set_epi64x(0, kFold64), 0x00));
  // Barrett's reduction: the quotient's estimate, times P, taken away.
  const __m128i barrett = _mm_set_epi64x(kQuotient, kPolynomial);
  __m128i q = _mm_clmulepi64_si128(_mm_and_si128(r, low32), barrett, 0x10);
  q = _mm_clmulepi64_si128(_mm_and_si128(q, low32), barrett, 0x00);
  return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(q, r), 1));
}

namespace {

bool AskProcessor() {
  unsigned int a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  return (c & bit_PCLMUL) != 0 && (c & bit_SSE4_1) != 0;
}

}  // namespace

bool FoldsCrc32() {
  // Asked once, at the first checksum, not at start-up: a run that writes
  // no PNG never pays for the question (a virtual machine traps it).
  static const bool folds = AskProcessor();
  return folds;
}

}  // namespace compress
