// How fast kelvane's compressor is on one thread, against libdeflate level 6
// on the same bytes, each timed in turn in one process so that both see the
// same load: the scanlines of a PNG (filter None, red, green, blue, from
// kelvane's BMP) cut into the pieces the PNG writer compresses, each with
// the 32 KB before it. The fastest of REPS rounds of each is kept, which a
// busy machine disturbs least; the checksums are timed on the same bytes.
//
//   png_deflate_speed IN.bmp [REPS]       (default 15)
#include <libdeflate.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bmp_scanlines.h"
#include "compress/adler32.h"
#include "compress/crc32.h"
#include "compress/deflate.h"

namespace {

constexpr std::size_t kPieceSize = std::size_t{256} << 10;
constexpr std::size_t kHistory = 32768;
constexpr std::size_t kTileBytes = 3 * 16;

// The fastest of reps runs of job, in milliseconds.
template <typename TJob>
double Fastest(int reps, TJob job) {
  double best = 1e30;
  for (int i = 0; i < reps; ++i) {
    const auto start = std::chrono::steady_clock::now();
    job();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: png_deflate_speed IN.bmp [REPS]\n");
    return 2;
  }
  const int reps = argc == 3 ? std::max(1, std::atoi(argv[2])) : 15;
  bench::TBmpPicture bmp;
  if (!bench::ReadBmpPicture(argv[1], bmp)) return 1;
  const std::size_t line = bmp.ScanlineSize();
  const std::vector<std::uint8_t> rows = bmp.Scanlines();

  const compress::TCellLayout cells = {line, 1, kTileBytes};
  compress::TDeflater deflater;
  std::vector<std::uint8_t> out;
  std::size_t ours = 0;
  const double oursMs = Fastest(reps, [&] {
    ours = 0;
    for (std::size_t at = 0; at < rows.size(); at += kPieceSize) {
      const std::size_t size = std::min(kPieceSize, rows.size() - at);
      out.clear();
      deflater.CompressPiece(rows.data() + at, size, std::min(at, kHistory),
                             at + size == rows.size(), out, cells, at);
      ours += out.size();
    }
  });

  libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
  if (!compressor) {
    std::fprintf(stderr, "png_deflate_speed: no memory for the compressor\n");
    return 1;
  }
  std::vector<std::uint8_t> stream(libdeflate_deflate_compress_bound(compressor, rows.size()));
  std::size_t reference = 0;
  const double referenceMs = Fastest(reps, [&] {
    reference = libdeflate_deflate_compress(compressor, rows.data(), rows.size(), stream.data(),
                                            stream.size());
  });
  libdeflate_free_compressor(compressor);

  volatile std::uint32_t sink = 0;
  const double adlerMs =
      Fastest(reps, [&] { sink = compress::Adler32(1, rows.data(), rows.size()); });
  const double crcMs = Fastest(
      reps, [&] { sink = compress::Crc32Update(compress::kCrc32Start, rows.data(), rows.size()); });
  const double referenceAdlerMs =
      Fastest(reps, [&] { sink = libdeflate_adler32(1, rows.data(), rows.size()); });
  const double referenceCrcMs =
      Fastest(reps, [&] { sink = libdeflate_crc32(0, rows.data(), rows.size()); });

  std::printf("%zu bytes of scanlines, fastest of %d rounds on one thread\n", rows.size(), reps);
  std::printf("deflate   %8.2f ms %10zu bytes | libdeflate-6 %8.2f ms %10zu bytes | %.3f x time\n",
              oursMs, ours, referenceMs, reference, oursMs / referenceMs);
  std::printf("adler-32  %8.2f ms | libdeflate %8.2f ms | %.3f x\n", adlerMs, referenceAdlerMs,
              adlerMs / referenceAdlerMs);
  std::printf("crc-32    %8.2f ms | libdeflate %8.2f ms | %.3f x\n", crcMs, referenceCrcMs,
              crcMs / referenceCrcMs);
  return 0;
}
