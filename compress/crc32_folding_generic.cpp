// crc32_folding.h on processors the folding is not written for: the tables
// of crc32.cpp do all the work.
#include "compress/crc32_folding.h"

namespace compress {

bool FoldsCrc32() {
  return false;
}

std::uint32_t FoldCrc32(std::uint32_t state, const std::uint8_t*, std::size_t) {
  return state;
}

}  // namespace compress
