#include "imaging/formats/bmp_writer.h"

#include "base/rtl/bytes.h"
#include "imaging/band_source.h"
#include "imaging/bitmap.h"

namespace imaging {
std::array<std::uint8_t, kBmpHeaderSize> BmpHeaders(const TBitmap& bitmap) {
  return BmpHeaders(bitmap.Width(), bitmap.Height());
}

std::array<std::uint8_t, kBmpHeaderSize> BmpHeaders(int width, int height) {
  std::array<std::uint8_t, kBmpHeaderSize> h{};
  const std::size_t rowSize = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
  const auto imageSize = static_cast<std::uint32_t>(rowSize * static_cast<std::size_t>(height));
  std::uint8_t* p = h.data();
  // File header.
  p[0] = 'B';
  p[1] = 'M';
  base::PutLE32(p + 2, static_cast<std::uint32_t>(kBmpHeaderSize) + imageSize);
  base::PutLE32(p + 6, 0);  // two reserved words
  base::PutLE32(p + 10, static_cast<std::uint32_t>(kBmpHeaderSize));
  // Information header; a positive height means rows are stored bottom-up.
  base::PutLE32(p + 14, 40);
  base::PutLE32(p + 18, static_cast<std::uint32_t>(width));
  base::PutLE32(p + 22, static_cast<std::uint32_t>(height));
  base::PutLE16(p + 26, 1);   // planes
  base::PutLE16(p + 28, 24);  // bits per pixel
  base::PutLE32(p + 30, 0);   // no compression
  base::PutLE32(p + 34, imageSize);
  base::PutLE32(p + 38, 100);  // pixels per metre, horizontally
  base::PutLE32(p + 42, 100);  // and vertically
  base::PutLE32(p + 46, 0);    // colours used
  base::PutLE32(p + 50, 0);    // important colours
  return h;
}

void EncodeBmp(const TBandSource& source, const TByteSink& sink) {
  const auto headers = BmpHeaders(source.Width(), source.Height());
  sink(headers.data(), headers.size());
  source.BandsFromBottom([&sink](const TPixelView& rows) {
    sink(rows.Data, rows.RowSize * static_cast<std::size_t>(rows.Height));
  });
}

}  // namespace imaging
