#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace imaging {

class TBandSource;
class TBitmap;

constexpr std::size_t kBmpHeaderSize = 54;

// The 14-byte file header and the 40-byte information header of a 24-bit,
// uncompressed, bottom-up BMP file of bitmap's size.
std::array<std::uint8_t, kBmpHeaderSize> BmpHeaders(const TBitmap& bitmap);
std::array<std::uint8_t, kBmpHeaderSize> BmpHeaders(int width, int height);

// Writes bitmap to path as a BMP file, replacing an existing file; see
// output_file.h for how a failed write is kept from leaving a partial file.
void WriteBmpFile(const TBitmap& bitmap, const std::string& path);
// The same for a picture handed out band by band.
void WriteBmpFile(const TBandSource& source, const std::string& path);

}  // namespace imaging
