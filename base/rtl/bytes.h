#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Little-endian numbers in byte buffers, as every file and stream format of
// these programs stores them, and the big-endian ones of PNG files.
namespace base {

// The unsigned number in the first `bytes` bytes at p (at most 8).
inline std::uint64_t GetLE(const std::uint8_t* p, std::size_t bytes) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < bytes; ++i) v |= std::uint64_t{p[i]} << (8 * i);
  return v;
}
inline std::uint32_t GetLE32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(GetLE(p, 4));
}

inline void PutLE(std::uint8_t* p, std::uint64_t v, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void PutLE16(std::uint8_t* p, std::uint32_t v) {
  PutLE(p, v, 2);
}
inline void PutLE32(std::uint8_t* p, std::uint32_t v) {
  PutLE(p, v, 4);
}

inline void PutBE32(std::uint8_t* p, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

inline void AppendLE(std::vector<std::uint8_t>& out, std::uint64_t v, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace base
