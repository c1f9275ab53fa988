#include "imaging/canvas.h"

#include <algorithm>
#include <stdexcept>

#include "imaging/bitmap.h"
#include "imaging/raster.h"

namespace imaging {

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

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect) {
  const TBitmap& src = source.FBitmap;
  // Clip the destination, then shift the source by the same amount; then clip
  // against the source and shift the destination back.
  int dx = dest.Left, dy = dest.Top;
  int sx = sourceRect.Left, sy = sourceRect.Top;
  int w = std::min(dest.Width(), sourceRect.Width());
  int h = std::min(dest.Height(), sourceRect.Height());
  auto clipAxis = [](int& d, int& s, int& len, int dLimit, int sLimit) {
    int lead = std::max({0, -d, -s});
    d += lead;
    s += lead;
    len -= lead;
    len = std::min({len, dLimit - d, sLimit - s});
  };
  clipAxis(dx, sx, w, FBitmap.Width(), src.Width());
  clipAxis(dy, sy, h, FBitmap.Height(), src.Height());
  if (w <= 0 || h <= 0) return;
  const TRect area{dx, dy, dx + w, dy + h};
  TDrawList* drawing = FBitmap.Drawing();
  if (drawing && &src != &FBitmap) {
    drawing->Copy(area, src, sx, sy);
  } else {
    // The destination first: when source and destination are one bitmap,
    // the source then reads the block that is written.
    const TRowWindow window = FBitmap.WritableWindow();
    CopyArea(window, area, src.View(), sx, sy);
  }
}

void TCanvas::Draw(int x, int y, const TBitmap& graphic) {
  if (!graphic.Transparent || graphic.TransparentMode != TTransparentMode::tmFixed)
    throw std::invalid_argument("Draw takes a transparent bitmap with a fixed transparent colour");
  const int gw = graphic.Width(), gh = graphic.Height();
  const int x0 = std::max(0, -x), y0 = std::max(0, -y);
  const int x1 = std::min(gw, FBitmap.Width() - x), y1 = std::min(gh, FBitmap.Height() - y);
  if (x1 <= x0 || y1 <= y0) return;
  const TRect area{x + x0, y + y0, x + x1, y + y1};
  TDrawList* drawing = FBitmap.Drawing();
  if (drawing && &graphic != &FBitmap) {
    drawing->DrawSprite(area, graphic, x0, y0, graphic.TransparentColor);
  } else {
    const TRowWindow window = FBitmap.WritableWindow();
    DrawSpriteArea(window, area, graphic.View(), graphic.OpaqueRuns(), x0, y0,
                   graphic.TransparentColor);
  }
}

}  // namespace imaging
