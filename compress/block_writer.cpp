#include "compress/block_writer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "compress/huffman_code.h"

namespace compress {
namespace {

constexpr std::array<std::uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};
constexpr int kCodeLengthSymbols = 19;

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
  // A copy the compiler may keep in registers while bytes are stored. A
  // token is at most 48 bits (a 15-bit length code and 5 extra bits, a
  // 15-bit distance code and 13), so each goes in whole after a flush.
  TBitWriter local = writer;
  local.Flush();
  for (std::size_t i = 0; i < tokenCount; ++i) {
    const std::uint32_t token = tokens[i];
    if (token < 256) {
      local.Add(literalCodes[token], literalLengths[token]);
    } else {
      const std::uint32_t length = token & 511;
      local.Add(lengthBits[length], lengthBitCount[length]);
      const std::uint32_t distance = TokenDistance(token);
      const int distanceCode = TokenDistanceCode(token);
      local.Add(distanceCodes[distanceCode] | (distance - kDistanceBase[distanceCode])
                                                  << distanceLengths[distanceCode],
                distanceLengths[distanceCode] + kDistanceExtra[distanceCode]);
    }
    local.Flush();
  }
  local.Put(literalCodes[kEndOfBlock], literalLengths[kEndOfBlock]);
  writer = local;
}

}  // namespace

void WriteBlock(const std::uint32_t* tokens, std::size_t tokenCount, TBlockFrequencies& freq,
                const std::uint8_t* raw, std::size_t rawSize, bool final, TBitWriter& writer,
                std::vector<std::uint8_t>& out) {
  freq.Literal[kEndOfBlock] = 1;
  const TBlockCodeLengths code = BlockCodeLengths(freq);
  const TCodeLengthRuns runs = RunLengthCode(code);
  const std::uint64_t bits = HuffmanBlockBits(freq, code, runs);
  if (StoredBlockBits(rawSize) < bits) {
    WriteStoredBlock(raw, rawSize, final, writer, out);
  } else {
    writer.Reserve(out, static_cast<std::size_t>(bits / 8) + 16);
    WriteHuffmanHeader(code, runs, final, writer);
    WriteHuffmanSymbols(code, tokens, tokenCount, writer);
  }
}

void WriteEmptyStoredBlock(TBitWriter& writer, std::vector<std::uint8_t>& out) {
  writer.Reserve(out, 8);
  writer.Put(0, 3);
  writer.AlignToByte();
  const std::uint8_t empty[4] = {0, 0, 0xFF, 0xFF};
  writer.PutBytes(empty, 4);
}

}  // namespace compress
