// The size to hold kelvane's PNG against: the same scanlines (filter None,
// red, green, blue, from kelvane's BMP) compressed by libdeflate at level 6
// as one zlib stream in one IDAT chunk.
//
//   png_libdeflate IN.bmp OUT.png
#include <libdeflate.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void PutBE32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

bool WriteChunk(std::FILE* out, const char* type, const std::uint8_t* data, std::size_t size) {
  std::uint8_t head[8], tail[4];
  PutBE32(head, static_cast<std::uint32_t>(size));
  std::memcpy(head + 4, type, 4);
  std::uint32_t crc = libdeflate_crc32(0, head + 4, 4);
  if (size > 0) crc = libdeflate_crc32(crc, data, size);
  PutBE32(tail, crc);
  return std::fwrite(head, 1, 8, out) == 8 &&
         (size == 0 || std::fwrite(data, 1, size, out) == size) &&
         std::fwrite(tail, 1, 4, out) == 4;
}

std::int32_t GetLE32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: png_libdeflate IN.bmp OUT.png\n");
    return 2;
  }
  std::FILE* in = std::fopen(argv[1], "rb");
  if (!in) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<std::uint8_t> bmp;
  std::uint8_t buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
    bmp.insert(bmp.end(), buffer, buffer + n);
  std::fclose(in);
  if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M' || bmp[28] != 24) {
    std::fprintf(stderr, "%s: not a 24-bit BMP file\n", argv[1]);
    return 1;
  }
  const std::int32_t width = GetLE32(&bmp[18]), height = GetLE32(&bmp[22]);
  const std::size_t offset = static_cast<std::uint32_t>(GetLE32(&bmp[10]));
  const std::size_t rowSize = (3 * static_cast<std::size_t>(width) + 3) & ~std::size_t{3};
  if (width <= 0 || height <= 0 ||
      offset + rowSize * static_cast<std::size_t>(height) > bmp.size()) {
    std::fprintf(stderr, "%s: not a bottom-up BMP of the size it gives\n", argv[1]);
    return 1;
  }
  // The scanlines: filter type 0, then red, green, blue from the BMP's blue,
  // green, red, top row first.
  const std::size_t line = 1 + 3 * static_cast<std::size_t>(width);
  std::vector<std::uint8_t> rows(line * static_cast<std::size_t>(height));
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* from = &bmp[offset + static_cast<std::size_t>(height - 1 - y) * rowSize];
    std::uint8_t* to = &rows[static_cast<std::size_t>(y) * line];
    to[0] = 0;
    for (std::int32_t x = 0; x < width; ++x) {
      to[1 + 3 * x] = from[3 * x + 2];
      to[2 + 3 * x] = from[3 * x + 1];
      to[3 + 3 * x] = from[3 * x];
    }
  }
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
  if (!compressor) {
    std::fprintf(stderr, "png_libdeflate: no memory for the compressor\n");
    return 1;
  }
  std::vector<std::uint8_t> stream(libdeflate_zlib_compress_bound(compressor, rows.size()));
  const std::size_t size =
      libdeflate_zlib_compress(compressor, rows.data(), rows.size(), stream.data(), stream.size());
  libdeflate_free_compressor(compressor);

  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out) {
    std::perror(argv[2]);
    return 1;
  }
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::uint8_t header[13] = {};
  PutBE32(header, static_cast<std::uint32_t>(width));
  PutBE32(header + 4, static_cast<std::uint32_t>(height));
  header[8] = 8;
  header[9] = 2;
  const bool ok =
      size > 0 && std::fwrite(kSignature, 1, 8, out) == 8 && WriteChunk(out, "IHDR", header, 13) &&
      WriteChunk(out, "IDAT", stream.data(), size) && WriteChunk(out, "IEND", nullptr, 0);
  if (std::fclose(out) != 0 || !ok) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
