#include "imaging/formats/png_writer.h"

#include <vector>

#include "base/rtl/bytes.h"
#include "compress/crc32.h"
#include "imaging/bitmap.h"
#include "imaging/formats/png_image_data.h"

namespace imaging {
namespace {

// The chunk that ends the file: no data, so its CRC is that of "IEND".
constexpr std::uint8_t kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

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
  base::PutBE32(data + 13, Crc32(h.data() + 12, 4 + 13));
  return h;
}

void EncodePng(const TBitmap& bitmap, const TByteSink& sink) {
  const auto header = PngHeader(bitmap.Width(), bitmap.Height());
  sink(header.data(), header.size());
  TPngImageData image(sink);
  // Each row: filter type 0 (none), then red, green, blue for each pixel;
  // the bitmap holds blue, green, red.
  const std::size_t pixelBytes = 3 * static_cast<std::size_t>(bitmap.Width());
  std::vector<std::uint8_t> row(1 + pixelBytes);
  bitmap.WriteRowsFromTop([&](const TPixelView& rows) {
    for (int y = 0; y < rows.Height; ++y) {
      const std::uint8_t* from = rows.Row(y);
      std::uint8_t* to = row.data() + 1;
      for (std::size_t i = 0; i < pixelBytes; i += 3) {
        to[i] = from[i + 2];
        to[i + 1] = from[i + 1];
        to[i + 2] = from[i];
      }
      image.Append(row.data(), row.size());
    }
  });
  image.Finish();
  sink(kEnd, sizeof kEnd);
}

}  // namespace imaging
