#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace imaging {

class TBandSource;
class TBitmap;

// The 8-byte signature and the IHDR chunk of an 8-bit truecolour PNG file of
// the given size, not interlaced.
constexpr std::size_t kPngHeaderSize = 8 + 25;
std::array<std::uint8_t, kPngHeaderSize> PngHeader(int width, int height);

// Writes bitmap to path as a PNG file with its rows unfiltered, replacing an
// existing file; like the BMP (see bmp_writer.h), it appears whole or not at
// all. A picture without pixels gets a header of zero width or height.
void WritePngFile(const TBitmap& bitmap, const std::string& path);
// The same for a picture handed out band by band.
void WritePngFile(const TBandSource& source, const std::string& path);

}  // namespace imaging
