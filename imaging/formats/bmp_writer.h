#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "imaging/file_place.h"
#include "imaging/formats/byte_sink.h"

namespace imaging {

class TBandSource;
class TBitmap;

constexpr std::size_t kBmpHeaderSize = kBmpPixelOffset;

// The 14-byte file header and the 40-byte information header of a 24-bit,
// uncompressed, bottom-up BMP file of bitmap's size.
std::array<std::uint8_t, kBmpHeaderSize> BmpHeaders(const TBitmap& bitmap);
std::array<std::uint8_t, kBmpHeaderSize> BmpHeaders(int width, int height);

// Gives sink the bytes of a picture as a BMP file: the headers, then the
// rows from the bottom up, each band as soon as it is drawn.
void EncodeBmp(const TBandSource& source, const TByteSink& sink);

// Writes bitmap to path as a BMP file, replacing an existing file; see
// output_file.h for how a failed write is kept from leaving a partial file.
// With the output file they write through, these live in picture_file.cpp.
void WriteBmpFile(const TBitmap& bitmap, const std::string& path);
// The same for a picture handed out band by band.
void WriteBmpFile(const TBandSource& source, const std::string& path);

}  // namespace imaging
