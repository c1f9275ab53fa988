#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace imaging {

// A deflate (RFC 1951) compressor for a stream cut into pieces. Each piece is
// compressed on its own, seeing only the 32 KB before it, so pieces may be
// compressed in any order, or several at once, and still give the same
// bytes; their outputs put one after another are one deflate stream.
//
// The matcher is made for pictures stored without a filter: most repeats are
// a pixel or a few long, at the distance of a pixel or of a row, and a greedy
// parse over hash chains of 3-byte strings finds them at little cost.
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
  void CompressPiece(const std::uint8_t* data, std::size_t size, std::size_t historySize, bool last,
                     std::vector<std::uint8_t>& out);

 private:
  struct TState;
  std::unique_ptr<TState> F;
};

// The code lengths each block uses for count symbols of the given
// frequencies: at most limit bits each, a rarer symbol never shorter than a
// more frequent one, and always a complete code (a lone symbol gets a
// partner, since decoders refuse an incomplete code for the code lengths).
std::vector<std::uint8_t> HuffmanCodeLengths(const std::vector<std::uint32_t>& freq, int limit);

}  // namespace imaging
