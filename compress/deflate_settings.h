#pragma once

#include <cstddef>
#include <cstdint>

namespace compress {

// How hard the compressor works, in one place: the matcher reads its effort
// from here and the zlib header announces the level that effort stands for.
struct TDeflateSettings {
  // Candidates looked at per position along the hash chains, and the length
  // that ends the search at once.
  int ChainDepth;
  std::uint32_t NiceLength;
  // The longest match whose inner positions are still entered in the hash
  // chains: pixel art repeats mostly in stretches of one to three pixels, so
  // short matches are the ones worth finding well.
  std::uint32_t InsertLength;
  // The level the zlib header gives (0 fastest ... 3 best), a hint for
  // whoever recompresses the stream.
  int ZlibLevel;
};

constexpr TDeflateSettings kDeflateSettings = {16, 32, 8, 2};

// A block whose matches came out shorter than this many bytes on average
// (two pixels and a bit) is followed by one parsed with the settings after
// it: such stretches of a picture (tiles that do not repeat nearby, sprites
// over them) gain little from long chains and the inner positions of their
// matches, and cost most to parse, a search for every few bytes. On a map of
// random tiles and trees that takes a fifth less time for 4.6 % more bytes;
// a map of repeating tiles never comes under it.
constexpr std::uint32_t kShortMatchAverage = 7;
constexpr TDeflateSettings kShortMatchSettings = {4, 32, 0, 2};

// The two bytes that open a zlib stream of the settings' level: deflate with
// a 32 KB window and no dictionary, the two read as a multiple of 31.
constexpr std::uint16_t ZlibHeader(const TDeflateSettings& settings) {
  const unsigned cmf = 0x78;
  const unsigned flags = static_cast<unsigned>(settings.ZlibLevel) << 6;
  const unsigned check = 31 - (cmf << 8 | flags) % 31;
  return static_cast<std::uint16_t>(cmf << 8 | flags | (check == 31 ? 0 : check));
}

}  // namespace compress
