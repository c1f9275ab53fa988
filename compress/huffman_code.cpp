#include "compress/huffman_code.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "compress/deflate_format.h"

namespace compress {

void BuildCodeLengths(const std::uint32_t* freq, int count, int limit, std::uint8_t* lengths) {
  std::array<std::uint16_t, kLiteralSymbols> leaves;
  int n = 0;
  for (int s = 0; s < count; ++s) {
    lengths[s] = 0;
    if (freq[s]) leaves[n++] = static_cast<std::uint16_t>(s);
  }
  if (n < 2) {
    // Two codes of one bit: the symbol's, if any, and a neighbour's.
    const int symbol = n == 1 ? leaves[0] : 0;
    lengths[symbol] = 1;
    lengths[symbol == 0 ? 1 : 0] = 1;
    return;
  }
  std::sort(leaves.begin(), leaves.begin() + n, [&](std::uint16_t a, std::uint16_t b) {
    return freq[a] != freq[b] ? freq[a] < freq[b] : a < b;
  });
  // Two queues: the sorted leaves and the inner nodes as they are made, both
  // in order of weight, so the two lightest are always at their fronts.
  std::array<std::uint64_t, 2 * kLiteralSymbols> weight;
  std::array<std::uint16_t, 2 * kLiteralSymbols> parent;
  for (int i = 0; i < n; ++i) weight[i] = freq[leaves[i]];
  int leaf = 0, inner = n, made = n;
  auto take = [&] {
    if (leaf < n && (inner >= made || weight[leaf] <= weight[inner])) return leaf++;
    return inner++;
  };
  for (int k = 0; k < n - 1; ++k) {
    const int a = take(), b = take();
    weight[made] = weight[a] + weight[b];
    parent[a] = parent[b] = static_cast<std::uint16_t>(made);
    ++made;
  }
  // Depths from the root (the last node made) down.
  std::array<std::uint16_t, 2 * kLiteralSymbols> depth;
  depth[made - 1] = 0;
  for (int i = made - 2; i >= 0; --i) depth[i] = static_cast<std::uint16_t>(depth[parent[i]] + 1);
  std::array<int, 2 * kLiteralSymbols> perLength{};
  for (int i = 0; i < n; ++i) ++perLength[std::min<int>(depth[i], limit)];
  // Leaves cut to the limit make the code oversubscribed: the lengths' sum
  // of 2^(limit - length) is then above 2^limit. Each step takes a leaf off
  // the deepest level and moves a shorter one down to pair with it, one unit
  // less, until the code is exactly complete again.
  std::uint64_t units = 0;
  for (int bits = 1; bits <= limit; ++bits)
    units += static_cast<std::uint64_t>(perLength[bits]) << (limit - bits);
  for (; units > (std::uint64_t{1} << limit); --units) {
    --perLength[limit];
    for (int bits = limit - 1; bits > 0; --bits) {
      if (perLength[bits]) {
        --perLength[bits];
        perLength[bits + 1] += 2;
        break;
      }
    }
  }
  int next = 0;  // leaves are sorted rarest first
  for (int bits = limit; bits >= 1; --bits)
    for (int k = 0; k < perLength[bits]; ++k)
      lengths[leaves[next++]] = static_cast<std::uint8_t>(bits);
}

// Canonical codes for lengths, bit-reversed as deflate sends them.
void BuildCodes(const std::uint8_t* lengths, int count, std::uint16_t* codes) {
  std::array<int, kMaxCodeBits + 2> perLength{};
  for (int s = 0; s < count; ++s) ++perLength[lengths[s]];
  perLength[0] = 0;
  std::array<std::uint32_t, kMaxCodeBits + 2> next{};
  std::uint32_t code = 0;
  for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
    code = (code + static_cast<std::uint32_t>(perLength[bits - 1])) << 1;
    next[bits] = code;
  }
  for (int s = 0; s < count; ++s) {
    const int bits = lengths[s];
    if (bits == 0) {
      codes[s] = 0;
      continue;
    }
    std::uint32_t value = next[bits]++, reversed = 0;
    for (int k = 0; k < bits; ++k, value >>= 1) reversed = (reversed << 1) | (value & 1);
    codes[s] = static_cast<std::uint16_t>(reversed);
  }
}

std::vector<std::uint8_t> HuffmanCodeLengths(const std::vector<std::uint32_t>& freq, int limit) {
  if (freq.size() > kLiteralSymbols) throw std::length_error("more symbols than deflate has");
  std::vector<std::uint8_t> lengths(std::max<std::size_t>(freq.size(), 2));
  std::vector<std::uint32_t> padded(freq);
  padded.resize(lengths.size());
  BuildCodeLengths(padded.data(), static_cast<int>(padded.size()), limit, lengths.data());
  return lengths;
}

}  // namespace compress
