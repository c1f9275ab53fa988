#pragma once

#include "imaging/colour.h"
#include "imaging/rect.h"

namespace imaging {

class TBitmap;

struct TBrush {
  TColor Color = clWhite;
};

// The drawing surface of one bitmap. Every operation clips at the bitmap's
// edges and moves whole rows. On a large bitmap the operations are recorded
// and drawn later (see bitmap.h); the pixels come out the same.
//
// A copy or a draw reads its source's pixels: a recorded source is turned
// into pixels first (TBitmap::Materialise), as is a recorded bitmap copied or
// drawn onto itself. That is the one costly case; the programs draw only
// from the images of their lists, which have their pixels.
class TCanvas {
 public:
  explicit TCanvas(TBitmap& bitmap) : FBitmap(bitmap) {}

  TBrush Brush;

  void FillRect(const TRect& rect);
  // Pixel-for-pixel copy of source's rectangle onto dest: no scaling and no
  // transparency. Both rectangles must be the same size.
  void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect);
  // Draws graphic transparently at its own size with its top-left pixel at
  // (x, y): its own transparent pixels and its pixels of its TransparentColor
  // leave the canvas unchanged. The graphic must be marked Transparent with
  // TransparentMode tmFixed; any other graphic raises std::invalid_argument,
  // as no other kind of draw is offered.
  void Draw(int x, int y, TBitmap& graphic);

  TBitmap& Bitmap() { return FBitmap; }
  const TBitmap& Bitmap() const { return FBitmap; }

 private:
  TBitmap& FBitmap;
};

}  // namespace imaging
