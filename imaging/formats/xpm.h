#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"
#include "imaging/bitmap.h"
#include "imaging/colour.h"

namespace imaging {

// A document that is not a readable XPM 3 image.
class EXpmError : public base::Exception {
 public:
  using base::Exception::Exception;
};

struct TXpmColour {
  std::string Keys;          // the key characters
  std::string Value;         // the colour as written: "#656574740404", "black", "None", ...
  bool Transparent = false;  // "None"
  TColor Colour = 0;         // 8-bit RGB, 0xRRGGBB
};

struct TXpmImage {
  int Width = 0, Height = 0, CharsPerPixel = 0;
  std::vector<TXpmColour> Colours;  // in document order
  std::vector<int> Pixels;          // Width*Height colour indexes, row by row from the top
};

// Both read one complete XPM 3 document (the C array form) and raise
// EXpmError, naming what is wrong, on anything malformed. Neither reads
// outside the document, whatever it holds.
//
// Colours are taken from the "c" key: "#" with 6 or 12 hexadecimal digits
// (of 12, the high byte of each channel), or one of the names black, yellow,
// gold and None (transparent), in any case.

// The full structure, for checks and for the build.
TXpmImage ParseXpm(std::string_view document);

// The fast path: gives the bitmap the image's size and pixels, and marks its
// transparent pixels in the bitmap's mask (no mask when there are none). On
// failure the bitmap's content is left undefined.
void LoadXpm(std::string_view document, TBitmap& into);

}  // namespace imaging
