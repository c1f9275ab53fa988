#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "imaging/formats/byte_sink.h"

namespace imaging {

class TBandSource;
class TBitmap;

// The 8-byte signature and the IHDR chunk of an 8-bit truecolour PNG file of
// the given size, not interlaced.
constexpr std::size_t kPngHeaderSize = 8 + 25;
std::array<std::uint8_t, kPngHeaderSize> PngHeader(int width, int height);

// Gives sink the bytes of a picture as a PNG file with its rows unfiltered. A
// picture without pixels gets a header of zero width or height.
void EncodePng(const TBandSource& source, const TByteSink& sink);

// Writes bitmap to path as a PNG file, replacing an existing file; like the
// BMP (see bmp_writer.h), it appears whole or not at all. With the output
// file it writes through, it lives in picture_file.cpp.
void WritePngFile(const TBitmap& bitmap, const std::string& path);
// The same for a picture handed out band by band.
void WritePngFile(const TBandSource& source, const std::string& path);

}  // namespace imaging
