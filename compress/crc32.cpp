#include "compress/crc32.h"

#include <array>

#include "base/rtl/bytes.h"

namespace compress {
namespace {

// Table k gives the CRC of a byte followed by k zero bytes, so that eight
// bytes are taken at a time.
using TTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr TTables MakeTables() {
  TTables t{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][n] = c;
  }
  for (std::uint32_t n = 0; n < 256; ++n)
    for (int k = 1; k < 8; ++k) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
  return t;
}

constexpr TTables kTables = MakeTables();

}  // namespace

std::uint32_t Crc32Update(std::uint32_t state, const std::uint8_t* data, std::size_t size) {
  std::uint32_t c = state;
  for (; size >= 8; size -= 8, data += 8) {
    const std::uint32_t low = base::GetLE32(data) ^ c;
    const std::uint32_t high = base::GetLE32(data + 4);
    c = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF] ^
        kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^ kTables[2][(high >> 8) & 0xFF] ^
        kTables[1][(high >> 16) & 0xFF] ^ kTables[0][high >> 24];
  }
  for (; size > 0; --size) c = kTables[0][(c ^ *data++) & 0xFF] ^ (c >> 8);
  return c;
}

}  // namespace compress
