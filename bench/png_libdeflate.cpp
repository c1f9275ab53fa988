// The size to hold kelvane's PNG against: the same scanlines (filter None,
// red, green, blue, from kelvane's BMP) compressed by libdeflate at level 6
// as one zlib stream in one IDAT chunk.
//
//   png_libdeflate IN.bmp OUT.png
#include <libdeflate.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "bmp_scanlines.h"

namespace {

std::uint32_t Crc(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
  return libdeflate_crc32(crc, data, size);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: png_libdeflate IN.bmp OUT.png\n");
    return 2;
  }
  bench::TBmpPicture bmp;
  if (!bench::ReadBmpPicture(argv[1], bmp)) return 1;
  const std::vector<std::uint8_t> rows = bmp.Scanlines();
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
  const bool ok = size > 0 && bench::WritePngStart(out, bmp.Width, bmp.Height, Crc) &&
                  bench::WritePngChunk(out, "IDAT", stream.data(), size, Crc) &&
                  bench::WritePngChunk(out, "IEND", nullptr, 0, Crc);
  if (std::fclose(out) != 0 || !ok) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
