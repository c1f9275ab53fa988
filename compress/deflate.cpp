/*
 * Compresses one piece as a run of blocks: each round parses up to 16384 tokens while counting
 * their symbols, then writes them out before the next round refills the same buffers. Calls share
 * that state, so one object takes one piece at a time.
 */
#include "compress/deflate.h"

#include <algorithm>
#include <array>

#include "compress/bit_writer.h"
#include "compress/block_writer.h"

namespace compress {
namespace {

// Tokens of one block; each block gets its own Huffman codes.
constexpr std::size_t kBlockTokens = 16384;

}  // namespace

struct TDeflater::TState {
  TMatchFinder Finder;
  std::array<std::uint32_t, kBlockTokens> Tokens;
  TBlockFrequencies Freq;
};

TDeflater::TDeflater() : F(std::make_unique<TState>()) {}
TDeflater::~TDeflater() = default;

void TDeflater::CompressPiece(const std::uint8_t* data, std::size_t size, std::size_t historySize,
                              bool last, std::vector<std::uint8_t>& out, const TCellLayout& cells,
                              std::uint64_t offset) {
  // Positions count from the window's start: with 40000 bytes of history, data begins at 32768.
  const std::size_t history = std::min<std::size_t>(historySize, kWindow);
  const std::uint8_t* const window = data - history;
  const std::size_t end = history + size;
  F->Finder.Start(window, history, end, cells, offset - history);
  TBitWriter writer;
  writer.Reserve(out, 0);
  std::size_t p = history;
  for (;;) {
    const std::size_t blockStart = p;
    std::size_t count = 0;
    // Parse only adds to the counts, so each block must start from zero.
    F->Freq = {};
    p = F->Finder.Parse(p, F->Tokens.data(), kBlockTokens, count, F->Freq);
    // An empty piece has no block, unless it ends the stream.
    if (count > 0 || (last && p == end)) {
      WriteBlock(F->Tokens.data(), count, F->Freq, window + blockStart, p - blockStart,
                 last && p == end, writer, out);
    }
    if (p == end) break;
  }
  if (!last) WriteEmptyStoredBlock(writer, out);
  writer.Reserve(out, 8);
  // Pads the final block's last byte; after an empty stored block the output is already aligned.
  writer.AlignToByte();
  writer.Finish(out);
}

}  // namespace compress
