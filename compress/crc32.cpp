#include "compress/crc32.h"

#include <array>

#include "base/rtl/bytes.h"
#include "compress/crc32_folding.h"

namespace compress {
namespace {

// Table k gives the CRC of a byte followed by k zero bytes, so that sixteen
// bytes are taken at a time: sixteen lookups that do not wait on each
// other, where a byte at a time waits on the lookup before.
constexpr int kSlices = 16;
using TTables = std::array<std::array<std::uint32_t, 256>, kSlices>;

constexpr TTables MakeTables() {
  TTables t{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][n] = c;
  }
  for (std::uint32_t n = 0; n < 256; ++n)
    for (int k = 1; k < kSlices; ++k) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
  return t;
}

constexpr TTables kTables = MakeTables();

// The four lookups of a 32-bit word whose bytes lie k + 3 ... k bytes before
// the end of the sixteen taken.
inline std::uint32_t Word(std::uint32_t w, int k) {
  return kTables[k + 3][w & 0xFF] ^ kTables[k + 2][(w >> 8) & 0xFF] ^
         kTables[k + 1][(w >> 16) & 0xFF] ^ kTables[k][w >> 24];
}

}  // namespace

std::uint32_t Crc32Update(std::uint32_t state, const std::uint8_t* data, std::size_t size) {
  std::uint32_t c = state;
  // Folded where the processor can, down to the last few bytes; a PNG's
  // chunks are hundreds of kilobytes.
  if (size >= 256 && FoldsCrc32()) {
    const std::size_t blocks = size / 16;
    c = FoldCrc32(c, data, blocks);
    data += blocks * 16;
    size -= blocks * 16;
  }
  for (; size >= 16; size -= 16, data += 16) {
    c = Word(base::GetLE32(data) ^ c, 12) ^ Word(base::GetLE32(data + 4), 8) ^
        Word(base::GetLE32(data + 8), 4) ^ Word(base::GetLE32(data + 12), 0);
  }
  for (; size > 0; --size) c = kTables[0][(c ^ *data++) & 0xFF] ^ (c >> 8);
  return c;
}

}  // namespace compress
