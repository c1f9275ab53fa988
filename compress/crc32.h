#pragma once

#include <cstddef>
#include <cstdint>

namespace compress {

// The CRC-32 of PNG chunks and zip files (polynomial 0xEDB88320, reflected).
// Crc32Update carries a running value over several pieces: start from
// kCrc32Start and pass the result to Crc32Final.
constexpr std::uint32_t kCrc32Start = 0xFFFFFFFF;
std::uint32_t Crc32Update(std::uint32_t state, const std::uint8_t* data, std::size_t size);
inline std::uint32_t Crc32Final(std::uint32_t state) {
  return ~state;
}
inline std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  return Crc32Final(Crc32Update(kCrc32Start, data, size));
}

}  // namespace compress
