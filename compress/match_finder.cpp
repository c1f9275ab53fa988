#include "compress/match_finder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "base/rtl/bytes.h"

namespace compress {
namespace {

constexpr int kHashBits = 15;
constexpr int kCellHashBits = 12;
// Entries are positions plus kWindow less the base, kept within
// [kWindow, 2 * kWindow): 0 is then always farther back than a match
// reaches, and so stands for no entry.
constexpr std::uint32_t kFarthest = kWindow - 1;

inline std::uint32_t Load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = base::GetLE32(p);
  return v;
}

inline std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = base::GetLE(p, 8);
  return v;
}

// A hint to the cache, at an address that may lie outside the window (no
// entry, or one beyond reach): it is never read through.
inline void Prefetch(std::uintptr_t address) {
#if defined(__GNUC__)
  __builtin_prefetch(reinterpret_cast<const void*>(address));
#else
  (void)address;
#endif
}

inline std::uint32_t Hash3(const std::uint8_t* p) {
  return ((Load32(p) & 0xFFFFFF) * 0x9E3779B1u) >> (32 - kHashBits);
}

// How many of the first max bytes at a and b are equal.
inline std::uint32_t MatchLength(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t max) {
  std::uint32_t n = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; n + 8 <= max; n += 8) {
      std::uint64_t x, y;
      std::memcpy(&x, a + n, 8);
      std::memcpy(&y, b + n, 8);
      if (x != y) return n + static_cast<std::uint32_t>(std::countr_zero(x ^ y) >> 3);
    }
  }
  while (n < max && a[n] == b[n]) ++n;
  return n;
}

}  // namespace

struct TMatchFinder::TTables {
  std::array<std::uint16_t, std::size_t{1} << kHashBits> Head;
  std::array<std::uint16_t, kWindow> Prev;
  std::array<std::uint16_t, std::size_t{1} << kCellHashBits> Cell;
};

TMatchFinder::TMatchFinder() : F(std::make_unique<TTables>()) {}
TMatchFinder::~TMatchFinder() = default;

// The cell rows passed inside a match are entered after its inner
// positions, so p may lie a little before the base.
inline std::uint32_t TMatchFinder::Relative(std::size_t p) {
  if (p >= FBase + kWindow) Slide();
  return static_cast<std::uint32_t>(p - FBase + kWindow);
}

void TMatchFinder::Slide() {
  FBase += kWindow;
  auto slide = [](std::uint16_t& v) {
    v = static_cast<std::uint16_t>(v > kWindow ? v - kWindow : 0);
  };
  std::for_each(F->Head.begin(), F->Head.end(), slide);
  std::for_each(F->Prev.begin(), F->Prev.end(), slide);
  std::for_each(F->Cell.begin(), F->Cell.end(), slide);
}

inline void TMatchFinder::Insert(std::size_t p) {
  const std::uint32_t r = Relative(p);
  const std::uint32_t h = Hash3(FWindow + p);
  F->Prev[r & (kWindow - 1)] = F->Head[h];
  F->Head[h] = static_cast<std::uint16_t>(r);
}

std::uint32_t TMatchFinder::CellHash(std::size_t p) const {
  const std::uint8_t* const cell = FWindow + p;
  std::uint64_t h = 0;
  std::size_t i = 0;
  for (; i + 8 <= FCells.CellBytes; i += 8) h = (h ^ Load64(cell + i)) * 0x9E3779B97F4A7C15u;
  for (; i < FCells.CellBytes; ++i) h = (h ^ cell[i]) * 0x9E3779B97F4A7C15u;
  return static_cast<std::uint32_t>(h >> (64 - kCellHashBits));
}

// The first cell start at or after p whose cell row lies within the piece,
// or SIZE_MAX.
std::size_t TMatchFinder::NextCell(std::size_t p) const {
  if (FCells.RowBytes == 0) return SIZE_MAX;
  const std::size_t column = static_cast<std::size_t>((FWindowOffset + p) % FCells.RowBytes);
  std::size_t at;
  if (column < FCells.LeadBytes) {
    at = p + (FCells.LeadBytes - column);
  } else {
    const std::size_t inRow = column - FCells.LeadBytes;
    const std::size_t cell = (inRow + FCells.CellBytes - 1) / FCells.CellBytes * FCells.CellBytes;
    at = FCells.LeadBytes + cell + FCells.CellBytes <= FCells.RowBytes
             ? p + (cell - inRow)
             : p + (FCells.RowBytes - column) + FCells.LeadBytes;
  }
  return at + FCells.CellBytes <= FEnd ? at : SIZE_MAX;
}

void TMatchFinder::Start(const std::uint8_t* window, std::size_t begin, std::size_t end,
                         const TCellLayout& cells, std::uint64_t windowOffset) {
  FWindow = window;
  FEnd = end;
  FHashEnd = end >= 4 ? end - 3 : 0;
  FBase = 0;
  FCells = cells;
  if (cells.CellBytes == 0 || cells.LeadBytes + cells.CellBytes > cells.RowBytes) FCells = {};
  FWindowOffset = windowOffset;
  FLastMatches = 0;
  FLastMatched = 0;
  F->Head.fill(0);
  F->Cell.fill(0);
  FNextCell = NextCell(0);
  for (std::size_t i = 0; i < std::min(begin, FHashEnd); ++i) Insert(i);
  while (FNextCell < begin) {
    F->Cell[CellHash(FNextCell)] = static_cast<std::uint16_t>(Relative(FNextCell));
    FNextCell = NextCell(FNextCell + 1);
  }
}

std::size_t TMatchFinder::Parse(std::size_t p, std::uint32_t* tokens, std::size_t maxTokens,
                                std::size_t& count, TBlockFrequencies& freq) {
  const bool shortMatches = FLastMatches > 0 && FLastMatched < kShortMatchAverage * FLastMatches;
  return shortMatches ? ParseWith<kShortMatchSettings>(p, tokens, maxTokens, count, freq)
                      : ParseWith<kDeflateSettings>(p, tokens, maxTokens, count, freq);
}

template <const TDeflateSettings& kSettings>
std::size_t TMatchFinder::ParseWith(std::size_t p, std::uint32_t* tokens, std::size_t maxTokens,
                                    std::size_t& count, TBlockFrequencies& freq) {
  std::uint64_t matches = 0, matched = 0;
  std::uint16_t* const head = F->Head.data();
  std::uint16_t* const prev = F->Prev.data();
  while (p < FEnd && count < maxTokens) {
    std::uint32_t bestLength = 0, bestDistance = 0;
    const std::uint8_t* const here = FWindow + p;
    const auto maxLength = static_cast<std::uint32_t>(std::min<std::size_t>(kMaxMatch, FEnd - p));
    const std::uint32_t enough = std::min(kSettings.NiceLength, maxLength);
    // The cell rows passed inside the last match are entered; one starting
    // here is looked up first.
    while (FNextCell <= p) {
      const std::uint32_t h = CellHash(FNextCell);
      const std::uint32_t r = Relative(FNextCell);
      if (FNextCell == p) {
        const std::uint32_t distance = r - F->Cell[h];
        if (distance <= kFarthest) {
          bestLength = MatchLength(here, here - distance, maxLength);
          bestDistance = distance;
        }
      }
      F->Cell[h] = static_cast<std::uint16_t>(r);
      FNextCell = NextCell(FNextCell + 1);
    }
    if (p < FHashEnd) {
      const std::uint32_t h = Hash3(here);
      const std::uint32_t r = Relative(p);
      std::uint32_t candidate = head[h];
      std::uint32_t reach = bestLength >= kMinMatch ? bestLength - 3 : 0;
      std::uint32_t reachMask = bestLength >= kMinMatch ? ~0u : 0xFFFFFFu;
      for (int depth = kSettings.ChainDepth; depth > 0 && bestLength < enough; --depth) {
        const std::uint32_t distance = r - candidate;
        if (distance > kFarthest) break;  // beyond the window, or no entry
        // The next candidate's bytes are asked for while this one is judged.
        const std::uint32_t following = prev[candidate & (kWindow - 1)];
        Prefetch(reinterpret_cast<std::uintptr_t>(here + reach) - (r - following));
        const std::uint8_t* const there = here - distance;
        // Only a candidate that reaches past the best so far counts, and
        // one of fewer than 3 bytes is no match: the 4 bytes that end one
        // past the best (or the first 3) say so before any longer compare.
        if (((Load32(there + reach) ^ Load32(here + reach)) & reachMask) == 0) {
          const std::uint32_t length = MatchLength(here, there, maxLength);
          if (length > bestLength) {
            bestLength = length;
            bestDistance = distance;
            reach = bestLength - 3;
            reachMask = ~0u;
          }
        }
        candidate = following;
      }
      prev[r & (kWindow - 1)] = head[h];
      head[h] = static_cast<std::uint16_t>(r);
    }
    if (bestLength >= kMinMatch) {
      const int distanceCode = DistanceCode(bestDistance);
      tokens[count++] = MatchToken(bestLength, bestDistance, distanceCode);
      ++matches;
      matched += bestLength;
      ++freq.Literal[257 + kLengthCode[bestLength]];
      ++freq.Distance[distanceCode];
      if (bestLength <= kSettings.InsertLength) {
        const std::size_t stop = std::min(p + bestLength, FHashEnd);
        for (std::size_t i = p + 1; i < stop; ++i) Insert(i);
      }
      p += bestLength;
    } else {
      tokens[count++] = *here;
      ++freq.Literal[*here];
      ++p;
    }
  }
  FLastMatches = matches;
  FLastMatched = matched;
  return p;
}

}  // namespace compress
