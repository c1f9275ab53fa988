#include "compress/deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "base/rtl/bytes.h"

namespace imaging {
namespace {

constexpr std::uint32_t kWindow = 32768;
constexpr std::uint32_t kMinMatch = 3;
constexpr std::uint32_t kMaxMatch = 258;

// The matcher's effort: candidates looked at per position, the length that
// ends the search at once, and the longest match whose inner positions are
// still entered in the hash chains. Pixel art repeats mostly in stretches of
// one to three pixels, so short matches are the ones worth finding well.
constexpr int kChainDepth = 4;
constexpr std::uint32_t kNiceLength = 16;
constexpr std::uint32_t kInsertLength = 8;

constexpr int kHashBits = 15;
// Chain positions are biased so that an empty entry, 0, is always farther
// back than the window reaches.
constexpr std::uint32_t kBias = kWindow + 1;

// Tokens of one block; each block gets its own Huffman codes.
constexpr std::size_t kBlockTokens = 32768;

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

inline std::uint32_t Load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = base::GetLE32(p);
  return v;
}

inline std::uint32_t Hash3(const std::uint8_t* p) {
  return ((Load32(p) & 0xFFFFFF) * 0x9E3779B1u) >> (32 - kHashBits);
}

// How many of the first max bytes at a and b are equal.
inline std::uint32_t MatchLength(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t max) {
  std::uint32_t n = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; n + 8 <= max; n += 8) {
      std::uint64_t x, y;
      std::memcpy(&x, a + n, 8);
      std::memcpy(&y, b + n, 8);
      if (x != y) return n + static_cast<std::uint32_t>(std::countr_zero(x ^ y) >> 3);
    }
  }
  while (n < max && a[n] == b[n]) ++n;
  return n;
}

// See HuffmanCodeLengths; count is at most kLiteralSymbols.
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
  // the buffer.
  void Reserve(std::vector<std::uint8_t>& out, std::size_t bytes) {
    const std::size_t at = FOut ? static_cast<std::size_t>(FOut - out.data()) : out.size();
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

// A token: a literal byte, or a match of length 3 ... 258 (bits 0 ... 8) at
// distance 1 ... 32768 (bits 9 ... 24); a literal has distance 0.
constexpr std::uint32_t MatchToken(std::uint32_t length, std::uint32_t distance) {
  return distance << 9 | length;
}

constexpr std::array<std::uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};
constexpr int kCodeLengthSymbols = 19;

// The symbol counts one block gathers as its tokens are made.
struct TBlockFrequencies {
  std::array<std::uint32_t, kLiteralSymbols> Literal{};
  std::array<std::uint32_t, kDistanceSymbols> Distance{};
};

// A block's two codes, and how many lengths of each its header sends: all
// up to the last one in use, but at least 257 literals and one distance.
struct TBlockCodeLengths {
  std::array<std::uint8_t, kLiteralSymbols> Literal;
  std::array<std::uint8_t, kDistanceSymbols> Distance;
  int LiteralCount = kLiteralSymbols;
  int DistanceCount = kDistanceSymbols;
};

TBlockCodeLengths BlockCodeLengths(const TBlockFrequencies& freq) {
  TBlockCodeLengths lengths;
  BuildCodeLengths(freq.Literal.data(), kLiteralSymbols, kMaxCodeBits, lengths.Literal.data());
  BuildCodeLengths(freq.Distance.data(), kDistanceSymbols, kMaxCodeBits, lengths.Distance.data());
  while (lengths.LiteralCount > 257 && lengths.Literal[lengths.LiteralCount - 1] == 0)
    --lengths.LiteralCount;
  while (lengths.DistanceCount > 1 && lengths.Distance[lengths.DistanceCount - 1] == 0)
    --lengths.DistanceCount;
  return lengths;
}

// The lengths the header sends, literals then distances as one sequence,
// run-length coded: 16 repeats the last length 3 ... 6 times, 17 and 18 give
// 3 ... 10 and 11 ... 138 zeros. The symbols get a code of their own, of at
// most 7 bits, sent in kCodeLengthOrder up to the last one in use (at least 4).
struct TCodeLengthRuns {
  std::array<std::uint8_t, kLiteralSymbols + kDistanceSymbols> Symbol, Extra;
  int Count = 0;
  std::array<std::uint8_t, kCodeLengthSymbols> Lengths;
  int LengthCount = kCodeLengthSymbols;
};

constexpr unsigned RunExtraBits(int symbol) {
  return symbol == 16 ? 2 : symbol == 17 ? 3 : symbol == 18 ? 7 : 0;
}

TCodeLengthRuns RunLengthCode(const TBlockCodeLengths& code) {
  std::array<std::uint8_t, kLiteralSymbols + kDistanceSymbols> lengths;
  std::memcpy(lengths.data(), code.Literal.data(), static_cast<std::size_t>(code.LiteralCount));
  std::memcpy(lengths.data() + code.LiteralCount, code.Distance.data(),
              static_cast<std::size_t>(code.DistanceCount));
  const int total = code.LiteralCount + code.DistanceCount;

  TCodeLengthRuns runs;
  std::array<std::uint32_t, kCodeLengthSymbols> freq{};
  auto emit = [&](int symbol, int extra) {
    runs.Symbol[runs.Count] = static_cast<std::uint8_t>(symbol);
    runs.Extra[runs.Count++] = static_cast<std::uint8_t>(extra);
    ++freq[symbol];
  };
  for (int i = 0; i < total;) {
    const std::uint8_t value = lengths[i];
    int run = 1;
    while (i + run < total && lengths[i + run] == value) ++run;
    i += run;
    if (value == 0) {
      for (; run >= 11; run -= std::min(run, 138)) emit(18, std::min(run, 138) - 11);
      if (run >= 3) {
        emit(17, run - 3);
        run = 0;
      }
    } else {
      emit(value, 0);
      --run;
      for (; run >= 3; run -= std::min(run, 6)) emit(16, std::min(run, 6) - 3);
    }
    for (; run > 0; --run) emit(value, 0);
  }
  BuildCodeLengths(freq.data(), kCodeLengthSymbols, kMaxCodeLengthBits, runs.Lengths.data());
  while (runs.LengthCount > 4 && runs.Lengths[kCodeLengthOrder[runs.LengthCount - 1]] == 0)
    --runs.LengthCount;
  return runs;
}

// The block's size in bits with these codes: header, code lengths, symbols
// and their extra bits.
std::uint64_t HuffmanBlockBits(const TBlockFrequencies& freq, const TBlockCodeLengths& code,
                               const TCodeLengthRuns& runs) {
  std::uint64_t bits = 3 + 5 + 5 + 4 + 3 * static_cast<std::uint64_t>(runs.LengthCount);
  for (int i = 0; i < runs.Count; ++i) {
    const int s = runs.Symbol[i];
    bits += runs.Lengths[s] + RunExtraBits(s);
  }
  for (int s = 0; s < kLiteralSymbols; ++s) {
    bits += std::uint64_t{freq.Literal[s]} *
            (code.Literal[s] + (s > kEndOfBlock ? kLengthExtra[s - 257] : 0));
  }
  for (int s = 0; s < kDistanceSymbols; ++s)
    bits += std::uint64_t{freq.Distance[s]} * (code.Distance[s] + kDistanceExtra[s]);
  return bits;
}

// A stored block holds at most 65535 bytes, so larger ones go as several.
std::size_t StoredParts(std::size_t rawSize) {
  return std::max<std::size_t>(1, (rawSize + 65534) / 65535);
}

// The same bytes stored: each part's 3 header bits, padding to a byte (at
// most 7 bits, counted once, as the first part's), its length and that
// length's complement, and the bytes.
std::uint64_t StoredBlockBits(std::size_t rawSize) {
  return 8 * (std::uint64_t{rawSize} + 5 * StoredParts(rawSize)) + 7;
}

void WriteStoredBlock(const std::uint8_t* raw, std::size_t rawSize, bool final, TBitWriter& writer,
                      std::vector<std::uint8_t>& out) {
  const std::size_t parts = StoredParts(rawSize);
  writer.Reserve(out, rawSize + 5 * parts + 8);
  std::size_t done = 0;
  for (std::size_t part = 0; part < parts; ++part) {
    const std::size_t n = std::min<std::size_t>(65535, rawSize - done);
    writer.Put(final && part + 1 == parts ? 1 : 0, 3);
    writer.AlignToByte();
    std::uint8_t header[4];
    base::PutLE16(header, static_cast<std::uint32_t>(n));
    base::PutLE16(header + 2, static_cast<std::uint32_t>(~n & 0xFFFF));
    writer.PutBytes(header, 4);
    writer.PutBytes(raw + done, n);
    done += n;
  }
}

// The header of a block with codes of its own: the counts, the code of the
// code lengths, and the code lengths run-length coded.
void WriteHuffmanHeader(const TBlockCodeLengths& code, const TCodeLengthRuns& runs, bool final,
                        TBitWriter& writer) {
  std::array<std::uint16_t, kCodeLengthSymbols> runCodes;
  BuildCodes(runs.Lengths.data(), kCodeLengthSymbols, runCodes.data());
  writer.Put(final ? 1 : 0, 1);
  writer.Put(2, 2);  // Huffman codes of the block's own
  writer.Put(static_cast<std::uint32_t>(code.LiteralCount - 257), 5);
  writer.Put(static_cast<std::uint32_t>(code.DistanceCount - 1), 5);
  writer.Put(static_cast<std::uint32_t>(runs.LengthCount - 4), 4);
  for (int i = 0; i < runs.LengthCount; ++i) writer.Put(runs.Lengths[kCodeLengthOrder[i]], 3);
  for (int i = 0; i < runs.Count; ++i) {
    const int s = runs.Symbol[i];
    writer.Put(runCodes[s], runs.Lengths[s]);
    if (s >= 16) writer.Put(runs.Extra[i], RunExtraBits(s));
  }
}

// The block's tokens in its codes, then the end of the block.
void WriteHuffmanSymbols(const TBlockCodeLengths& code, const std::uint32_t* tokens,
                         std::size_t tokenCount, TBitWriter& writer) {
  std::array<std::uint16_t, kLiteralSymbols> literalCodes;
  BuildCodes(code.Literal.data(), kLiteralSymbols, literalCodes.data());
  std::array<std::uint16_t, kDistanceSymbols> distanceCodes;
  BuildCodes(code.Distance.data(), kDistanceSymbols, distanceCodes.data());
  const std::uint8_t* const literalLengths = code.Literal.data();
  const std::uint8_t* const distanceLengths = code.Distance.data();

  // Each length's code and extra bits as one value.
  std::array<std::uint32_t, kMaxMatch + 1> lengthBits;
  std::array<std::uint8_t, kMaxMatch + 1> lengthBitCount;
  for (std::uint32_t length = kMinMatch; length <= kMaxMatch; ++length) {
    const int lengthCode = kLengthCode[length];
    const int symbol = 257 + lengthCode;
    lengthBits[length] = literalCodes[symbol] | (length - kLengthBase[lengthCode])
                                                    << literalLengths[symbol];
    lengthBitCount[length] =
        static_cast<std::uint8_t>(literalLengths[symbol] + kLengthExtra[lengthCode]);
  }
  // A copy the compiler may keep in registers while bytes are stored.
  TBitWriter local = writer;
  for (std::size_t i = 0; i < tokenCount; ++i) {
    const std::uint32_t token = tokens[i];
    const std::uint32_t distance = token >> 9;
    if (distance == 0) {
      local.Put(literalCodes[token], literalLengths[token]);
      continue;
    }
    const std::uint32_t length = token & 511;
    local.Put(lengthBits[length], lengthBitCount[length]);
    const int distanceCode = DistanceCode(distance);
    local.Put(distanceCodes[distanceCode] | (distance - kDistanceBase[distanceCode])
                                                << distanceLengths[distanceCode],
              distanceLengths[distanceCode] + kDistanceExtra[distanceCode]);
  }
  local.Put(literalCodes[kEndOfBlock], literalLengths[kEndOfBlock]);
  writer = local;
}

}  // namespace

struct TDeflater::TState {
  std::vector<std::uint32_t> Head = std::vector<std::uint32_t>(std::size_t{1} << kHashBits);
  std::vector<std::uint32_t> Prev = std::vector<std::uint32_t>(kWindow);
  std::vector<std::uint32_t> Tokens = std::vector<std::uint32_t>(kBlockTokens);
  std::size_t TokenCount = 0;
  TBlockFrequencies Freq;

  void CompressPart(const std::uint8_t* window, std::size_t begin, std::size_t end, bool last,
                    TBitWriter& writer, std::vector<std::uint8_t>& out);
  void WriteBlock(const std::uint8_t* raw, std::size_t rawSize, bool final, TBitWriter& writer,
                  std::vector<std::uint8_t>& out);
};

TDeflater::TDeflater() : F(std::make_unique<TState>()) {}
TDeflater::~TDeflater() = default;

// Writes the tokens gathered as one block: with Huffman codes of their own,
// or stored where that is shorter (data that does not compress).
void TDeflater::TState::WriteBlock(const std::uint8_t* raw, std::size_t rawSize, bool final,
                                   TBitWriter& writer, std::vector<std::uint8_t>& out) {
  Freq.Literal[kEndOfBlock] = 1;
  const TBlockCodeLengths code = BlockCodeLengths(Freq);
  const TCodeLengthRuns runs = RunLengthCode(code);
  const std::uint64_t bits = HuffmanBlockBits(Freq, code, runs);
  if (StoredBlockBits(rawSize) < bits) {
    WriteStoredBlock(raw, rawSize, final, writer, out);
  } else {
    writer.Reserve(out, static_cast<std::size_t>(bits / 8) + 16);
    WriteHuffmanHeader(code, runs, final, writer);
    WriteHuffmanSymbols(code, Tokens.data(), TokenCount, writer);
  }
  TokenCount = 0;
  Freq = {};
}

// Compresses window[begin, end), which may repeat window[0, begin).
void TDeflater::TState::CompressPart(const std::uint8_t* window, std::size_t begin, std::size_t end,
                                     bool last, TBitWriter& writer,
                                     std::vector<std::uint8_t>& out) {
  std::uint32_t* const head = Head.data();
  std::uint32_t* const prev = Prev.data();
  std::fill(Head.begin(), Head.end(), 0);
  // A position is hashed from a 4-byte load, so the last three are not.
  const std::size_t hashEnd = end >= 4 ? end - 3 : 0;
  auto insert = [&](std::size_t i) {
    const std::uint32_t h = Hash3(window + i);
    const auto pos = static_cast<std::uint32_t>(i) + kBias;
    prev[pos & (kWindow - 1)] = head[h];
    head[h] = pos;
  };
  for (std::size_t i = 0; i < std::min(begin, hashEnd); ++i) insert(i);

  std::uint32_t* const tokens = Tokens.data();
  std::size_t blockStart = begin;
  std::size_t p = begin;
  while (p < end) {
    std::uint32_t bestLength = 0, bestDistance = 0;
    const std::uint8_t* const here = window + p;
    if (p < hashEnd) {
      const auto maxLength = static_cast<std::uint32_t>(std::min<std::size_t>(kMaxMatch, end - p));
      const std::uint32_t enough = std::min(kNiceLength, maxLength);
      const std::uint32_t h = Hash3(here);
      const auto pos = static_cast<std::uint32_t>(p) + kBias;
      std::uint32_t candidate = head[h];
      for (int depth = kChainDepth; depth > 0; --depth) {
        const std::uint32_t distance = pos - candidate;
        if (distance > kWindow) break;  // beyond the window, or no entry
        const std::uint8_t* const there = here - distance;
        if (there[bestLength] == here[bestLength]) {
          const std::uint32_t length = MatchLength(here, there, maxLength);
          if (length > bestLength) {
            bestLength = length;
            bestDistance = distance;
            if (length >= enough) break;
          }
        }
        candidate = prev[candidate & (kWindow - 1)];
      }
      prev[pos & (kWindow - 1)] = head[h];
      head[h] = pos;
    }
    if (bestLength >= kMinMatch) {
      tokens[TokenCount++] = MatchToken(bestLength, bestDistance);
      ++Freq.Literal[257 + kLengthCode[bestLength]];
      ++Freq.Distance[DistanceCode(bestDistance)];
      if (bestLength <= kInsertLength) {
        const std::size_t stop = std::min(p + bestLength, hashEnd);
        for (std::size_t i = p + 1; i < stop; ++i) insert(i);
      }
      p += bestLength;
    } else {
      tokens[TokenCount++] = *here;
      ++Freq.Literal[*here];
      ++p;
    }
    if (TokenCount == kBlockTokens) {
      WriteBlock(window + blockStart, p - blockStart, last && p == end, writer, out);
      blockStart = p;
    }
  }
  if (TokenCount > 0 || (last && blockStart == begin && begin == end))
    WriteBlock(window + blockStart, p - blockStart, last, writer, out);
}

std::vector<std::uint8_t> HuffmanCodeLengths(const std::vector<std::uint32_t>& freq, int limit) {
  if (freq.size() > kLiteralSymbols) throw std::length_error("more symbols than deflate has");
  std::vector<std::uint8_t> lengths(std::max<std::size_t>(freq.size(), 2));
  std::vector<std::uint32_t> padded(freq);
  padded.resize(lengths.size());
  BuildCodeLengths(padded.data(), static_cast<int>(padded.size()), limit, lengths.data());
  return lengths;
}

void TDeflater::CompressPiece(const std::uint8_t* data, std::size_t size, std::size_t historySize,
                              bool last, std::vector<std::uint8_t>& out) {
  // Positions within a part must fit the chains' 32-bit entries.
  constexpr std::size_t kMaxPart = std::size_t{1} << 28;
  TBitWriter writer;
  std::size_t done = 0;
  do {
    const std::size_t part = std::min(kMaxPart, size - done);
    const std::size_t history = std::min<std::size_t>(historySize + done, kWindow);
    const bool lastPart = done + part == size;
    F->CompressPart(data + done - history, history, history + part, last && lastPart, writer, out);
    done += part;
  } while (done < size);
  writer.Reserve(out, 8);
  if (!last) {
    // An empty stored block brings the output to a byte boundary.
    writer.Put(0, 3);
    writer.AlignToByte();
    const std::uint8_t empty[4] = {0, 0, 0xFF, 0xFF};
    writer.PutBytes(empty, 4);
  }
  writer.AlignToByte();
  writer.Finish(out);
}

}  // namespace imaging
