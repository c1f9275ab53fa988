/*
 * Message bytes collect in a 64-byte block, and each full block is folded at once into eight
 * 32-bit words, which carry the hash from one block to the next. Finishing sends the padding
 * through the same path as the data and then prints those words. An object serves one message:
 * Update as often as needed, then HexDigest once. The two free functions do this for bytes in
 * memory and for a file.
 */
#pragma once

// SHA-256 (FIPS 180-4), enough to check pictures against committed hashes
// without a library for it.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace testing_support {

class TSha256 {
 public:
  void Update(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    FLength += size;
    while (size > 0) {
      // Takes no more than the block has room for: with 60 bytes waiting and 10 given, the first
      // pass copies 4 and compresses, the second puts 6 at the start.
      const std::size_t take = std::min(size, FBlock.size() - FFill);
      std::copy(p, p + take, FBlock.begin() + static_cast<std::ptrdiff_t>(FFill));
      FFill += take;
      p += take;
      size -= take;
      // A full block never waits, so FFill is 0 to 63 whenever Update returns.
      if (FFill == FBlock.size()) {
        Compress();
        FFill = 0;
      }
    }
  }

  // The digest as 64 lower-case hexadecimal digits; the object is spent.
  std::string HexDigest() {
    // Read before the padding goes in, since Update counts padding bytes in FLength too.
    const std::uint64_t bits = FLength * 8;
    const std::uint8_t one = 0x80, zero = 0;
    // Padding stops at offset 56 to leave 8 bytes for the length. A 3-byte message gets 0x80 and
    // 52 zeros; with 60 bytes waiting, the zeros run on into a second block.
    Update(&one, 1);
    while (FFill != 56) Update(&zero, 1);
    std::uint8_t length[8];
    // Highest byte first: 3 bytes are 24 bits, so the last byte is 0x18 and the others are 0.
    for (int i = 0; i < 8; ++i) length[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    // These 8 bytes fill the block exactly, which runs the last Compress before FState is read.
    Update(length, 8);
    std::string hex;
    for (std::uint32_t word : FState) {
      char digits[9];
      std::snprintf(digits, sizeof digits, "%08x", word);
      hex += digits;
    }
    return hex;
  }

 private:
  // n must lie in 1 to 31, as a shift by 32 is undefined.
  static std::uint32_t Rotr(std::uint32_t x, int n) { return x >> n | x << (32 - n); }

  void Compress() {
    static constexpr std::uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
        0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
        0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
        0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
        0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
        0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
        0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
        0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
        0xc67178f2};
    std::uint32_t w[64];
    // Built by shifts, so the words are big-endian on any host.
    for (int i = 0; i < 16; ++i)
      w[i] = std::uint32_t{FBlock[4 * i]} << 24 | std::uint32_t{FBlock[4 * i + 1]} << 16 |
             std::uint32_t{FBlock[4 * i + 2]} << 8 | FBlock[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
      const std::uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const std::uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = FState[0], b = FState[1], c = FState[2], d = FState[3], e = FState[4],
                  f = FState[5], g = FState[6], h = FState[7];
    for (int i = 0; i < 64; ++i) {
      const std::uint32_t t1 =
          h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
      const std::uint32_t t2 =
          (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      // Each variable is handed on before it is overwritten, so the order of these lines matters.
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    const std::uint32_t add[8] = {a, b, c, d, e, f, g, h};
    for (int i = 0; i < 8; ++i) FState[i] += add[i];
  }

  std::array<std::uint32_t, 8> FState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::array<std::uint8_t, 64> FBlock{};
  std::size_t FFill = 0;
  std::uint64_t FLength = 0;
};

inline std::string Sha256OfBytes(const void* data, std::size_t size) {
  TSha256 hash;
  hash.Update(data, size);
  return hash.HexDigest();
}

// The hash of the whole file at path, read in pieces; empty when it does not
// open.
inline std::string Sha256OfFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  TSha256 hash;
  char buffer[1 << 16];
  // The last piece is usually short and fails the read, yet gcount still reports its bytes. 70000
  // bytes come as 65536, then 4464, then none.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    hash.Update(buffer, static_cast<std::size_t>(in.gcount()));
  return hash.HexDigest();
}

}  // namespace testing_support
