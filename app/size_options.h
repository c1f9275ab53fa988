#pragma once

#include <cstdint>

// The options that set the size of the picture. They come before the
// parameters, which keep their places and meaning once the options are
// taken off the command line.
namespace umain {

constexpr int kMinTileSize = 1;
constexpr int kMaxTileSize = 64;

struct TSizeOptions {
  int TileSize = 0;       // --tilesize T: T pixels a cell; 0 when not given
  std::int64_t Size = 0;  // --size N: the largest T whose picture fits N x N; 0 when not given
  bool Given() const { return TileSize > 0 || Size > 0; }
};

// Takes the options off the front of the command line: --tilesize T and
// --size N, each also as --name=value, until the first parameter that does
// not begin with "--", or --help or --version, or "--", which ends them and
// is taken too. False after refusing one, its message shown and termination
// requested: then nothing else has been read or touched.
bool TakeSizeOptions(const char* program, TSizeOptions& options);

// The pixels a cell of a picture of columns x rows cells: T of --tilesize,
// the largest T from 1 to 64 whose picture fits --size, or drawnCell
// without an option. 0 after refusing a --size too small for one pixel a
// cell (message shown, termination requested).
int TileSizeFor(const char* program, const TSizeOptions& options, std::int64_t columns,
                std::int64_t rows, int drawnCell);

}  // namespace umain
