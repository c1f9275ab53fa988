#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "compress/match_finder.h"

namespace compress {

// A deflate (RFC 1951) compressor for a stream cut into pieces. Each piece is
// compressed on its own, seeing only the 32 KB before it, so pieces may be
// compressed in any order, or several at once, and still give the same
// bytes; their outputs put one after another are one deflate stream.
//
// The matcher is made for pictures stored without a filter: most repeats are
// a pixel or a few long, at the distance of a pixel or of a row, or whole
// cell rows of a tile seen before (see match_finder.h).
class TDeflater {
 public:
  TDeflater();
  ~TDeflater();
  TDeflater(const TDeflater&) = delete;
  TDeflater& operator=(const TDeflater&) = delete;

  // Compresses the size bytes at data and appends them to out. The piece may
  // repeat the historySize bytes before data (the last 32 KB of them are
  // used). A last piece ends in the stream's final block; any other ends in
  // an empty stored block, so that its output ends on a byte boundary.
  // offset is where data lies in the stream, which places the cells.
  void CompressPiece(const std::uint8_t* data, std::size_t size, std::size_t historySize, bool last,
                     std::vector<std::uint8_t>& out, const TCellLayout& cells = {},
                     std::uint64_t offset = 0);

 private:
  struct TState;
  std::unique_ptr<TState> F;
};

}  // namespace compress
