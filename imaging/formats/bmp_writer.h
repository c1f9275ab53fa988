#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "imaging/formats/byte_sink.h"

namespace imaging {

class TBitmap;

constexpr std::size_t kBmpHeaderSize = 54;

// The 14-byte file header and the 40-byte information header of a 24-bit,
// uncompressed, bottom-up BMP file of bitmap's size.
std::array<std::uint8_t, kBmpHeaderSize> BmpHeaders(const TBitmap& bitmap);

// Gives sink the bytes of bitmap as a BMP file: the headers, then the rows,
// each piece as soon as it is drawn.
void EncodeBmp(const TBitmap& bitmap, const TByteSink& sink);

// Writes bitmap to path as a BMP file, replacing an existing file; see
// output_file.h for how a failed write is kept from leaving a partial file.
// With the output file it writes through, it lives in picture_file.cpp.
void WriteBmpFile(const TBitmap& bitmap, const std::string& path);

}  // namespace imaging
