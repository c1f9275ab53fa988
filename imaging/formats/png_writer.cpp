#include "imaging/formats/png_writer.h"

#include "base/rtl/bytes.h"
#include "compress/crc32.h"
#include "imaging/band_source.h"
#include "imaging/bitmap.h"
#include "imaging/formats/png_image_data.h"

namespace imaging {
namespace {

// The chunk that ends the file: no data, so its CRC is that of "IEND".
constexpr std::uint8_t kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

// The width of the tiles a region picture is drawn from.
constexpr std::size_t kTilePixels = 16;

}  // namespace

std::array<std::uint8_t, kPngHeaderSize> PngHeader(int width, int height) {
  std::array<std::uint8_t, kPngHeaderSize> h = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                                0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  std::uint8_t* const data = h.data() + 16;
  base::PutBE32(data, static_cast<std::uint32_t>(width));
  base::PutBE32(data + 4, static_cast<std::uint32_t>(height));
  data[8] = 8;   // bits per sample
  data[9] = 2;   // truecolour: red, green, blue
  data[10] = 0;  // deflate
  data[11] = 0;  // the five filters of one byte a row (here always none)
  data[12] = 0;  // not interlaced
  base::PutBE32(data + 13, compress::Crc32(h.data() + 12, 4 + 13));
  return h;
}

void EncodePng(const TBandSource& source, const TByteSink& sink) {
  const auto header = PngHeader(source.Width(), source.Height());
  sink(header.data(), header.size());
  // Each row: filter type 0 (none), then red, green, blue for each pixel;
  // the bitmap holds blue, green, red. The pictures are made of tiles
  // kTilePixels wide, whose rows the compressor looks for at each cell.
  const std::size_t pixels = static_cast<std::size_t>(source.Width());
  const compress::TCellLayout cells = {1 + 3 * pixels, 1, 3 * kTilePixels};
  TPngImageData image(sink, cells);
  source.BandsFromTop([&](const TPixelView& rows) {
    for (int y = 0; y < rows.Height; ++y) image.AppendBgrRow(rows.Row(y), pixels);
  });
  image.Finish();
  sink(kEnd, sizeof kEnd);
}

}  // namespace imaging
