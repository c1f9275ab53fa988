#pragma once

// What the bench's reference encoders share: reading kelvane's BMP, its rows
// as a PNG's scanlines (filter None, then red, green, blue from the BMP's
// blue, green, red, top row first), and the PNG's chunks around them, so
// that every reference compresses the same bytes as kelvane's own PNG.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace bench {

inline std::int32_t GetLE32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24);
}

inline void PutBE32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// A 24-bit bottom-up BMP read whole.
struct TBmpPicture {
  std::vector<std::uint8_t> Bytes;
  std::int32_t Width = 0, Height = 0;
  std::size_t Offset = 0, RowSize = 0;

  // Row y counted from the top.
  const std::uint8_t* Row(std::int32_t y) const {
    return &Bytes[Offset + static_cast<std::size_t>(Height - 1 - y) * RowSize];
  }
  std::size_t ScanlineSize() const { return 1 + 3 * static_cast<std::size_t>(Width); }

  // Row y as a scanline of ScanlineSize() bytes at to.
  void Scanline(std::int32_t y, std::uint8_t* to) const {
    const std::uint8_t* from = Row(y);
    to[0] = 0;
    for (std::int32_t x = 0; x < Width; ++x) {
      to[1 + 3 * x] = from[3 * x + 2];
      to[2 + 3 * x] = from[3 * x + 1];
      to[3 + 3 * x] = from[3 * x];
    }
  }

  // Every scanline, one after the other.
  std::vector<std::uint8_t> Scanlines() const {
    std::vector<std::uint8_t> rows(ScanlineSize() * static_cast<std::size_t>(Height));
    for (std::int32_t y = 0; y < Height; ++y)
      Scanline(y, &rows[static_cast<std::size_t>(y) * ScanlineSize()]);
    return rows;
  }
};

// Reads path as a 24-bit bottom-up BMP; false, with the reason printed,
// when it is not one.
inline bool ReadBmpPicture(const char* path, TBmpPicture& picture) {
  std::FILE* in = std::fopen(path, "rb");
  if (!in) {
    std::perror(path);
    return false;
  }
  std::vector<std::uint8_t>& bmp = picture.Bytes;
  std::uint8_t buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
    bmp.insert(bmp.end(), buffer, buffer + n);
  std::fclose(in);
  if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M' || bmp[28] != 24) {
    std::fprintf(stderr, "%s: not a 24-bit BMP file\n", path);
    return false;
  }
  picture.Width = GetLE32(&bmp[18]);
  picture.Height = GetLE32(&bmp[22]);
  picture.Offset = static_cast<std::uint32_t>(GetLE32(&bmp[10]));
  picture.RowSize = (3 * static_cast<std::size_t>(picture.Width) + 3) & ~std::size_t{3};
  if (picture.Width <= 0 || picture.Height <= 0 ||
      picture.Offset + picture.RowSize * static_cast<std::size_t>(picture.Height) > bmp.size()) {
    std::fprintf(stderr, "%s: not a bottom-up BMP of the size it gives\n", path);
    return false;
  }
  return true;
}

// One PNG chunk; crc(start, data, size) is the encoder's own CRC-32.
template <class TCrc>
bool WritePngChunk(std::FILE* out, const char* type, const std::uint8_t* data, std::size_t size,
                   TCrc crc) {
  std::uint8_t head[8], tail[4];
  PutBE32(head, static_cast<std::uint32_t>(size));
  std::memcpy(head + 4, type, 4);
  std::uint32_t sum = crc(0, head + 4, 4);
  if (size > 0) sum = crc(sum, data, size);
  PutBE32(tail, sum);
  return std::fwrite(head, 1, 8, out) == 8 &&
         (size == 0 || std::fwrite(data, 1, size, out) == size) &&
         std::fwrite(tail, 1, 4, out) == 4;
}

// The signature and the header of a 24-bit PNG of width x height.
template <class TCrc>
bool WritePngStart(std::FILE* out, std::int32_t width, std::int32_t height, TCrc crc) {
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::uint8_t header[13] = {};
  PutBE32(header, static_cast<std::uint32_t>(width));
  PutBE32(header + 4, static_cast<std::uint32_t>(height));
  header[8] = 8;
  header[9] = 2;
  return std::fwrite(kSignature, 1, 8, out) == 8 && WritePngChunk(out, "IHDR", header, 13, crc);
}

}  // namespace bench
