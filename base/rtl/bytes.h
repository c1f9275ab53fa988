#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Little-endian numbers in byte buffers, as every file and stream format of
// these programs stores them, and the big-endian ones of PNG files.
namespace base {

// The unsigned number in the first `bytes` bytes at p (at most 8).
// The loops are unrolled for the compilers to see one load or store where
// bytes is a constant: left as loops, g++ -O2 keeps them byte by byte.
inline std::uint64_t GetLE(const std::uint8_t* p, std::size_t bytes) {
  std::uint64_t v = 0;
#pragma GCC unroll 8
  for (std::size_t i = 0; i < bytes; ++i) v |= std::uint64_t{p[i]} << (8 * i);
  return v;
}
inline std::uint32_t GetLE32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

inline void PutLE(std::uint8_t* p, std::uint64_t v, std::size_t bytes) {
#pragma GCC unroll 8
  for (std::size_t i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void PutLE16(std::uint8_t* p, std::uint32_t v) {
  PutLE(p, v, 2);
}
inline void PutLE32(std::uint8_t* p, std::uint32_t v) {
  PutLE(p, v, 4);
}

inline void PutBE32(std::uint8_t* p, std::uint32_t v) {
#pragma GCC unroll 4
  for (std::size_t i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

inline void AppendLE(std::vector<std::uint8_t>& out, std::uint64_t v, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace base
