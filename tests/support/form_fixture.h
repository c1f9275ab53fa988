#pragma once

#include "app/umain.h"
#include "imaging/bitmap.h"
#include "imaging/image_list.h"

namespace testing_support {

// Kelvane's form, created once from the stream registered by unit umain;
// tests read its image lists.
inline umain::TfrmKelvane& KelvaneForm() {
  static umain::TfrmKelvane form;
  umain::frmKelvane = &form;
  return form;
}

// True when the w x h block of picture at (px, py) equals image's pixels.
inline bool BlockEquals(const imaging::TBitmap& picture, int px, int py,
                        const imaging::TBitmap& image) {
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x)
      if (picture.Pixel(px + x, py + y) != image.Pixel(x, y)) return false;
  return true;
}

}  // namespace testing_support
