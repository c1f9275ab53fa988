#pragma once

#include <cstddef>
#include <cstdint>

namespace compress {

// The Adler-32 checksum that ends a zlib stream: start from 1.
std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t size);

// The checksum of two pieces one after the other, from the checksum of each
// and the size of the second.
std::uint32_t CombineAdler32(std::uint32_t first, std::uint32_t second, std::uint64_t secondSize);

}  // namespace compress
