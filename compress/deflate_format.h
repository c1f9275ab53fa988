#pragma once

#include <array>
#include <cstdint>

// The numbers of the deflate format (RFC 1951) that the match finder and the
// block writer share: the window, the match lengths and distances, and the
// codes they are sent in.
namespace compress {

constexpr std::uint32_t kWindow = 32768;
constexpr std::uint32_t kMinMatch = 3;
constexpr std::uint32_t kMaxMatch = 258;

constexpr int kLiteralSymbols = 286;  // literals, end of block, 29 length codes
constexpr int kDistanceSymbols = 30;
constexpr int kEndOfBlock = 256;
constexpr int kMaxCodeBits = 15;
constexpr int kMaxCodeLengthBits = 7;

constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                         4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                         9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Length 3 ... 258 to its code 0 ... 28.
constexpr std::array<std::uint8_t, kMaxMatch + 1> kLengthCode = [] {
  std::array<std::uint8_t, kMaxMatch + 1> table{};
  for (int code = 0; code < 29; ++code) {
    const int last = code == 28 ? 258 : kLengthBase[code + 1] - 1;
    for (int length = kLengthBase[code]; length <= last; ++length)
      table[length] = static_cast<std::uint8_t>(code);
  }
  table[258] = 28;  // 258 has a code of its own, not 227 + 31
  return table;
}();

// Distance d to its code: the first half for d <= 256 by d - 1, the second for
// farther ones by (d - 1) >> 7.
constexpr std::array<std::uint8_t, 512> kDistanceCode = [] {
  std::array<std::uint8_t, 512> table{};
  for (int code = 0; code < 30; ++code) {
    const int last = code == 29 ? 32768 : kDistanceBase[code + 1] - 1;
    for (int d = kDistanceBase[code]; d <= last; ++d) {
      if (d <= 256)
        table[d - 1] = static_cast<std::uint8_t>(code);
      else
        table[256 + ((d - 1) >> 7)] = static_cast<std::uint8_t>(code);
    }
  }
  return table;
}();

inline int DistanceCode(std::uint32_t d) {
  return d <= 256 ? kDistanceCode[d - 1] : kDistanceCode[256 + ((d - 1) >> 7)];
}

// A token: a literal byte, or a match of length 3 ... 258 (bits 0 ... 8) at
// distance 1 ... 32768 (bits 9 ... 24), with the distance's code (bits 25 ...
// 29), which the parse works out for the block's counts and the block's
// writing then takes from here; a literal has distance 0.
constexpr std::uint32_t MatchToken(std::uint32_t length, std::uint32_t distance, int code) {
  return static_cast<std::uint32_t>(code) << 25 | distance << 9 | length;
}
constexpr std::uint32_t TokenDistance(std::uint32_t token) {
  return token >> 9 & 0xFFFF;
}
constexpr int TokenDistanceCode(std::uint32_t token) {
  return static_cast<int>(token >> 25);
}

// The symbol counts one block gathers as its tokens are made.
struct TBlockFrequencies {
  std::array<std::uint32_t, kLiteralSymbols> Literal{};
  std::array<std::uint32_t, kDistanceSymbols> Distance{};
};

}  // namespace compress
