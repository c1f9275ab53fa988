#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/rtl/bytes.h"

namespace compress {

// Appends bits least significant first to a buffer made large enough
// beforehand; the bits not yet making up four bytes are held.
class TBitWriter {
 public:
  // n <= 32
  void Put(std::uint64_t bits, unsigned n) {
    FBits |= bits << FCount;
    FCount += n;
    if (FCount >= 32) {
      base::PutLE32(FOut, static_cast<std::uint32_t>(FBits));
      FOut += 4;
      FBits >>= 32;
      FCount -= 32;
    }
  }
  // Holds n more bits (n <= 32) without writing: at most 56 may be held,
  // counting those before, so Flush must come between.
  void Add(std::uint64_t bits, unsigned n) {
    FBits |= bits << FCount;
    FCount += n;
  }
  // Writes the whole bytes held, keeping fewer than 8 bits. It stores 8
  // bytes, which the buffer has room for: Reserve leaves 8 beyond what is
  // asked. No branch: the codes of a block come in no order to predict.
  void Flush() {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(FOut, &FBits, 8);
    } else {
      base::PutLE(FOut, FBits, 8);
    }
    const unsigned bytes = FCount >> 3;
    FOut += bytes;
    FBits >>= 8 * bytes;
    FCount &= 7;
  }
  void AlignToByte() {
    while (FCount > 0) {
      *FOut++ = static_cast<std::uint8_t>(FBits);
      FBits >>= 8;
      FCount = FCount > 8 ? FCount - 8 : 0;
    }
    FBits = 0;
  }
  // After AlignToByte.
  void PutBytes(const std::uint8_t* data, std::size_t size) {
    if (size) std::memcpy(FOut, data, size);
    FOut += size;
  }
  // Makes room in out for bytes more after what is written, which may move
  // the buffer. It grows by what is asked, a block at a time, so that it
  // ends little larger than what is written.
  void Reserve(std::vector<std::uint8_t>& out, std::size_t bytes) {
    const std::size_t at = FOut ? static_cast<std::size_t>(FOut - out.data()) : out.size();
    if (at + bytes + 8 > out.capacity()) out.reserve(at + bytes + 8);
    out.resize(at + bytes + 8);
    FOut = out.data() + at;
  }
  // Cuts out to what is written.
  void Finish(std::vector<std::uint8_t>& out) {
    out.resize(static_cast<std::size_t>(FOut - out.data()));
  }

 private:
  std::uint8_t* FOut = nullptr;
  std::uint64_t FBits = 0;
  unsigned FCount = 0;
};

}  // namespace compress
