#pragma once

#include "imaging/bitmap.h"

// Pictures compared block by block, for the tests of what draws.
namespace testing_support {

// True when the w x h block of picture at (px, py) equals image's pixels.
inline bool BlockEquals(const imaging::TBitmap& picture, int px, int py,
                        const imaging::TBitmap& image) {
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x)
      if (picture.Pixel(px + x, py + y) != image.Pixel(x, y)) return false;
  return true;
}

}  // namespace testing_support
