#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "compress/deflate_format.h"
#include "compress/deflate_settings.h"

namespace compress {

// Where the cells of a picture begin in the stream: each row of RowBytes
// starts with LeadBytes (a PNG row's filter byte), then cells of CellBytes
// side by side. A picture of tiles repeats its cell rows, so the start of a
// cell row is where the longest matches begin. RowBytes 0: no cells.
struct TCellLayout {
  std::size_t RowBytes = 0;
  std::size_t LeadBytes = 0;
  std::size_t CellBytes = 0;
};

// The greedy parse of a piece into tokens. Two kinds of candidates are
// offered at each position: the last few of the same 3 bytes along hash
// chains, and at each cell start the last cell row of the same hash, which
// reaches back a row of cells or more at no cost per byte.
//
// Chain and cell entries are 16 bits, positions relative to a base that
// moves on by 32 KB whenever the parse has gone that far: entries that
// fall out of reach are then dropped. The farthest match is 32767 back.
class TMatchFinder {
 public:
  TMatchFinder();
  ~TMatchFinder();
  TMatchFinder(const TMatchFinder&) = delete;
  TMatchFinder& operator=(const TMatchFinder&) = delete;

  // Starts on window[begin, end), which may repeat window[0, begin), with
  // window[0] at windowOffset in the stream; window[0, begin) is entered.
  void Start(const std::uint8_t* window, std::size_t begin, std::size_t end,
             const TCellLayout& cells, std::uint64_t windowOffset);

  // Parses on from p until maxTokens are made or the end is reached:
  // appends the tokens at tokens[count] on, counts their symbols in freq, and
  // gives the position reached. The settings are kDeflateSettings, or
  // kShortMatchSettings after a call whose matches were short (see
  // deflate_settings.h): the parse depends on the piece alone.
  std::size_t Parse(std::size_t p, std::uint32_t* tokens, std::size_t maxTokens, std::size_t& count,
                    TBlockFrequencies& freq);

 private:
  struct TTables;

  template <const TDeflateSettings& kSettings>
  std::size_t ParseWith(std::size_t p, std::uint32_t* tokens, std::size_t maxTokens,
                        std::size_t& count, TBlockFrequencies& freq);

  std::uint32_t Relative(std::size_t p);
  void Insert(std::size_t p);
  std::uint32_t CellHash(std::size_t p) const;
  std::size_t NextCell(std::size_t p) const;
  void Slide();

  std::unique_ptr<TTables> F;
  const std::uint8_t* FWindow = nullptr;
  std::size_t FEnd = 0;
  std::size_t FHashEnd = 0;  // positions before it are hashed from 4 bytes
  std::size_t FBase = 0;     // position p is entered as p + 32768 - FBase
  TCellLayout FCells;
  std::uint64_t FWindowOffset = 0;
  std::size_t FNextCell = SIZE_MAX;  // the first cell start not yet entered
  // The matches of the last call to Parse since Start, and their bytes.
  std::uint64_t FLastMatches = 0;
  std::uint64_t FLastMatched = 0;
};

}  // namespace compress
