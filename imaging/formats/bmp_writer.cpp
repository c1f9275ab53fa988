#include "imaging/formats/bmp_writer.h"

#include "base/rtl/bytes.h"
#include "imaging/bitmap.h"

namespace imaging {
std::array<std::uint8_t, kBmpHeaderSize> BmpHeaders(const TBitmap& bitmap) {
  std::array<std::uint8_t, kBmpHeaderSize> h{};
  const auto imageSize = static_cast<std::uint32_t>(bitmap.PixelDataSize());
  std::uint8_t* p = h.data();
  // File header.
  p[0] = 'B';
  p[1] = 'M';
  base::PutLE32(p + 2, static_cast<std::uint32_t>(kBmpHeaderSize) + imageSize);
  base::PutLE32(p + 6, 0);  // two reserved words
  base::PutLE32(p + 10, static_cast<std::uint32_t>(kBmpHeaderSize));
  // Information header; a positive height means rows are stored bottom-up.
  base::PutLE32(p + 14, 40);
  base::PutLE32(p + 18, static_cast<std::uint32_t>(bitmap.Width()));
  base::PutLE32(p + 22, static_cast<std::uint32_t>(bitmap.Height()));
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

void EncodeBmp(const TBitmap& bitmap, const TByteSink& sink) {
  const auto headers = BmpHeaders(bitmap);
  sink(headers.data(), headers.size());
  bitmap.WritePixelData(sink);
}

}  // namespace imaging
