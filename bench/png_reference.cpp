// The plain way to turn kelvane's BMP into a PNG, for bench/png.sh to time
// kelvane's own PNG against: read the BMP, then zlib at level 1 over the
// rows without a filter, on one thread, each full output buffer written as
// one IDAT chunk.
//
//   png_reference IN.bmp OUT.png
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "bmp_scanlines.h"

namespace {

std::uint32_t Crc(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
  return static_cast<std::uint32_t>(crc32(crc, data, static_cast<uInt>(size)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: png_reference IN.bmp OUT.png\n");
    return 2;
  }
  bench::TBmpPicture bmp;
  if (!bench::ReadBmpPicture(argv[1], bmp)) return 1;
  const std::int32_t width = bmp.Width, height = bmp.Height;

  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out) {
    std::perror(argv[2]);
    return 1;
  }
  bool ok = bench::WritePngStart(out, width, height, Crc);

  z_stream z{};
  deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
  std::vector<std::uint8_t> row(1 + 3 * static_cast<std::size_t>(width));
  std::vector<std::uint8_t> compressed(std::size_t{256} << 10);
  z.next_out = compressed.data();
  z.avail_out = static_cast<uInt>(compressed.size());
  for (std::int32_t y = 0; y <= height && ok; ++y) {
    const bool last = y == height;
    if (!last) {
      bmp.Scanline(y, row.data());
      z.next_in = row.data();
      z.avail_in = static_cast<uInt>(row.size());
    }
    for (;;) {
      const int status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      if (z.avail_out == 0 || (last && status == Z_STREAM_END)) {
        ok = bench::WritePngChunk(out, "IDAT", compressed.data(), compressed.size() - z.avail_out,
                                  Crc);
        z.next_out = compressed.data();
        z.avail_out = static_cast<uInt>(compressed.size());
      }
      if (!ok || (last ? status == Z_STREAM_END : z.avail_in == 0)) break;
    }
  }
  deflateEnd(&z);
  ok = ok && bench::WritePngChunk(out, "IEND", nullptr, 0, Crc);
  if (std::fclose(out) != 0 || !ok) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
