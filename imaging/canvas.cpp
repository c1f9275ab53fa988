#include "imaging/canvas.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "imaging/bitmap.h"
#include "imaging/raster.h"

namespace imaging {

namespace {

// Coordinates as callers give them may lie anywhere in the int range, and so
// may their differences and sums: clipping works in 64 bits. What survives
// it lies in the pictures, so it fits an int again.
using TWide = std::int64_t;

int Narrow(TWide v) {
  return static_cast<int>(v);
}

}  // namespace

void TCanvas::FillRect(const TRect& rect) {
  const TRect area{std::max(rect.Left, 0), std::max(rect.Top, 0),
                   std::min(rect.Right, FBitmap.Width()), std::min(rect.Bottom, FBitmap.Height())};
  if (area.Right <= area.Left || area.Bottom <= area.Top) return;
  const TColor c = Brush.Color;
  // A fresh picture is all black already.
  if (c == clBlack && FBitmap.Pristine()) return;
  if (TDrawList* drawing = FBitmap.Drawing()) {
    drawing->Fill(area, c);
  } else {
    FillArea(FBitmap.WritableWindow(), area, c);
  }
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) {
  TBitmap& src = source.FBitmap;
  // Clip the destination, then shift the source by the same amount; then clip
  // against the source and shift the destination back.
  TWide dx = dest.Left, dy = dest.Top;
  TWide sx = sourceRect.Left, sy = sourceRect.Top;
  TWide w = std::min(TWide{dest.Right} - dest.Left, TWide{sourceRect.Right} - sourceRect.Left);
  TWide h = std::min(TWide{dest.Bottom} - dest.Top, TWide{sourceRect.Bottom} - sourceRect.Top);
  auto clipAxis = [](TWide& d, TWide& s, TWide& len, TWide dLimit, TWide sLimit) {
    const TWide lead = std::max({TWide{0}, -d, -s});
    d += lead;
    s += lead;
    len -= lead;
    len = std::min({len, dLimit - d, sLimit - s});
  };
  clipAxis(dx, sx, w, FBitmap.Width(), src.Width());
  clipAxis(dy, sy, h, FBitmap.Height(), src.Height());
  if (w <= 0 || h <= 0) return;
  const TRect area{Narrow(dx), Narrow(dy), Narrow(dx + w), Narrow(dy + h)};
  // The source's pixels are read; a picture copied onto itself has them from
  // now on, and the copy is drawn at once.
  src.Materialise();
  if (TDrawList* drawing = FBitmap.Drawing()) {
    drawing->Copy(area, src, Narrow(sx), Narrow(sy));
  } else {
    // The destination first: when source and destination are one bitmap,
    // the source then reads the block that is written. The copy moves its
    // rows in the order that an overlap needs.
    const TRowWindow window = FBitmap.WritableWindow();
    CopyArea(window, area, src.View(), Narrow(sx), Narrow(sy));
  }
}

void TCanvas::Draw(int x, int y, TBitmap& graphic) {
  if (!graphic.Transparent || graphic.TransparentMode != TTransparentMode::tmFixed)
    throw std::invalid_argument("Draw takes a transparent bitmap with a fixed transparent colour");
  const TWide gw = graphic.Width(), gh = graphic.Height();
  const TWide x0 = std::max(TWide{0}, -TWide{x}), y0 = std::max(TWide{0}, -TWide{y});
  const TWide x1 = std::min(gw, FBitmap.Width() - TWide{x});
  const TWide y1 = std::min(gh, FBitmap.Height() - TWide{y});
  if (x1 <= x0 || y1 <= y0) return;
  const TRect area{Narrow(x + x0), Narrow(y + y0), Narrow(x + x1), Narrow(y + y1)};
  graphic.Materialise();
  TDrawList* drawing = FBitmap.Drawing();
  if (&graphic == &FBitmap) {
    // Drawn onto itself: the pixels as they were before the draw, shared
    // with a copy, so that writing gives the canvas a block of its own.
    TBitmap before;
    before.Assign(graphic);
    const TRowWindow window = FBitmap.WritableWindow();
    DrawSpriteArea(window, area, before.View(), before.OpaqueRuns(), Narrow(x0), Narrow(y0),
                   graphic.TransparentColor);
  } else if (drawing) {
    drawing->DrawSprite(area, graphic, Narrow(x0), Narrow(y0), graphic.TransparentColor);
  } else {
    const TRowWindow window = FBitmap.WritableWindow();
    DrawSpriteArea(window, area, graphic.View(), graphic.OpaqueRuns(), Narrow(x0), Narrow(y0),
                   graphic.TransparentColor);
  }
}

}  // namespace imaging
