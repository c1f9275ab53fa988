#include "bmp_writer.h"

#include "bitmap.h"
#include "output_file.h"

namespace imaging {
namespace {

void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

}  // namespace

std::array<std::uint8_t, kBmpHeaderSize> BmpHeaders(const TBitmap& bitmap) {
  std::array<std::uint8_t, kBmpHeaderSize> h{};
  const auto imageSize = static_cast<std::uint32_t>(bitmap.PixelDataSize());
  std::uint8_t* p = h.data();
  // File header.
  p[0] = 'B';
  p[1] = 'M';
  Put32(p + 2, static_cast<std::uint32_t>(kBmpHeaderSize) + imageSize);
  Put32(p + 6, 0);  // two reserved words
  Put32(p + 10, static_cast<std::uint32_t>(kBmpHeaderSize));
  // Information header; a positive height means rows are stored bottom-up.
  Put32(p + 14, 40);
  Put32(p + 18, static_cast<std::uint32_t>(bitmap.Width()));
  Put32(p + 22, static_cast<std::uint32_t>(bitmap.Height()));
  Put16(p + 26, 1);   // planes
  Put16(p + 28, 24);  // bits per pixel
  Put32(p + 30, 0);   // no compression
  Put32(p + 34, imageSize);
  Put32(p + 38, 100);  // pixels per metre, horizontally
  Put32(p + 42, 100);  // and vertically
  Put32(p + 46, 0);    // colours used
  Put32(p + 50, 0);    // important colours
  return h;
}

void WriteBmpFile(const TBitmap& bitmap, const std::string& path) {
  const auto headers = BmpHeaders(bitmap);
  TOutputFile file(path);
  file.Write(headers.data(), headers.size());
  // Each piece is written as soon as it is drawn.
  bitmap.WritePixelData(
      [&file](const std::uint8_t* data, std::size_t size) { file.Write(data, size); });
  file.Commit();
}

}  // namespace imaging
