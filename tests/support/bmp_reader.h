#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/map_bytes.h"

namespace testing_support {

// A 24-bit bottom-up BMP file read back for checking: Valid is false unless
// both headers hold what the writer must put there and the size adds up.
// DecodePicture reads the bytes of one, ReadPicture a file.
struct TPicture {
  bool Valid = false;
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;  // 0xRRGGBB, row by row from the top

  std::uint32_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
};

inline TPicture DecodePicture(const std::vector<std::uint8_t>& b) {
  auto u32 = [&b](std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
  };
  auto u16 = [&b](std::size_t at) { return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8)); };
  TPicture p;
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || u32(10) != 54 || u32(14) != 40 ||
      u16(26) != 1 || u16(28) != 24 || u32(30) != 0)
    return p;
  p.Width = static_cast<std::int32_t>(u32(18));
  p.Height = static_cast<std::int32_t>(u32(22));
  if (p.Width < 0 || p.Height < 0) return p;
  const std::size_t row = (3 * static_cast<std::size_t>(p.Width) + 3) / 4 * 4;
  if (u32(2) != b.size() || u32(34) != row * static_cast<std::size_t>(p.Height) ||
      b.size() != 54 + u32(34))
    return p;
  p.Pixels.resize(static_cast<std::size_t>(p.Width) * static_cast<std::size_t>(p.Height));
  for (int y = 0; y < p.Height; ++y) {
    const std::size_t at = 54 + static_cast<std::size_t>(p.Height - 1 - y) * row;
    for (int x = 0; x < p.Width; ++x) {
      const std::size_t q = at + 3 * static_cast<std::size_t>(x);
      p.Pixels[static_cast<std::size_t>(y) * p.Width + x] =
          (b[q + 2] << 16) | (b[q + 1] << 8) | b[q];
    }
  }
  p.Valid = true;
  return p;
}

inline TPicture ReadPicture(const std::filesystem::path& path) {
  return DecodePicture(ReadFileBytes(path));
}

// Where got first differs from want, for a message that says where: their
// sizes, or the first pixel row by row; "" when they are the same.
inline std::string FirstDifference(const TPicture& got, const TPicture& want) {
  if (got.Width != want.Width || got.Height != want.Height)
    return std::to_string(got.Width) + " x " + std::to_string(got.Height) + " instead of " +
           std::to_string(want.Width) + " x " + std::to_string(want.Height);
  for (int y = 0; y < want.Height; ++y)
    for (int x = 0; x < want.Width; ++x)
      if (got.At(x, y) != want.At(x, y))
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
  return "";
}

}  // namespace testing_support
