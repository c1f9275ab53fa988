// Arbitrary bytes as an XPM document, through both readers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "imaging/bitmap.h"
#include "imaging/formats/xpm.h"

// Feeds one input to ParseXpm and LoadXpm and aborts, which the fuzzer reports as a crash, when
// one accepts what the other refuses or when size, transparency or an opaque colour differs. Input
// that both refuse ends with 0; an exception other than EXpmError is not caught and stops the run
// too.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  bool parsed = false;
  imaging::TXpmImage image;
  try {
    image = imaging::ParseXpm(document);
    parsed = true;
  } catch (const imaging::EXpmError&) {
  }
  imaging::TBitmap bitmap;
  bool loaded = false;
  try {
    imaging::LoadXpm(document, bitmap);
    loaded = true;
  } catch (const imaging::EXpmError&) {
  }
  // Both readers take the same documents and agree on what they hold.
  if (parsed != loaded) std::abort();
  if (!parsed) return 0;
  if (bitmap.Width() != image.Width || bitmap.Height() != image.Height) std::abort();
  // Checked before the loop, which indexes Pixels without a bounds check.
  if (image.Pixels.size() !=
      static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height))
    std::abort();
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x) {
      const auto& colour = image.Colours.at(
          static_cast<std::size_t>(image.Pixels[static_cast<std::size_t>(y) * image.Width + x]));
      if (bitmap.PixelTransparent(x, y) != colour.Transparent) std::abort();
      // Under a transparent pixel the two colours may differ.
      if (!colour.Transparent && bitmap.Pixel(x, y) != colour.Colour) std::abort();
    }
  return 0;
}
