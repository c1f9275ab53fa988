#pragma once

namespace imaging {

// A rectangle of pixels: left and top inclusive, right and bottom exclusive.
// The canvas takes rectangles as callers give them, reaching past the
// picture's edges or empty; the raster routines take them clipped to the
// picture.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
};

constexpr TRect Rect(int left, int top, int right, int bottom) {
  return TRect{left, top, right, bottom};
}

}  // namespace imaging
