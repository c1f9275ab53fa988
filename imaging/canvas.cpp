#include "imaging/canvas.h"

#include <algorithm>
#include <cstring>

#include "imaging/bitmap.h"

namespace imaging {
namespace {

// Clips rect to a width x height surface.
TRect Clip(TRect r, int width, int height) {
  r.Left = std::max(r.Left, 0);
  r.Top = std::max(r.Top, 0);
  r.Right = std::min(r.Right, width);
  r.Bottom = std::min(r.Bottom, height);
  return r;
}

}  // namespace

void TCanvas::FillRect(const TRect& rect) {
  const TRect r = Clip(rect, FBitmap.Width(), FBitmap.Height());
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  const TColor c = Brush.Color;
  // A fresh picture is all black already.
  if (c == clBlack && FBitmap.Pristine()) return;
  const std::size_t bytes = 3 * static_cast<std::size_t>(r.Width());
  const std::uint8_t pattern[3] = {Blue(c), Green(c), Red(c)};
  for (int y = r.Top; y < r.Bottom; ++y) {
    std::uint8_t* row = FBitmap.ScanLine(y) + 3 * static_cast<std::size_t>(r.Left);
    if (pattern[0] == pattern[1] && pattern[1] == pattern[2]) {
      std::memset(row, pattern[0], bytes);
    } else if (y == r.Top) {
      for (std::size_t i = 0; i < bytes; i += 3) std::memcpy(row + i, pattern, 3);
    } else {
      std::memcpy(row, FBitmap.ScanLine(r.Top) + 3 * static_cast<std::size_t>(r.Left), bytes);
    }
  }
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) {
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
  const std::size_t bytes = 3 * static_cast<std::size_t>(w);
  for (int row = 0; row < h; ++row) {
    std::memmove(FBitmap.ScanLine(dy + row) + 3 * static_cast<std::size_t>(dx),
                 src.ScanLine(sy + row) + 3 * static_cast<std::size_t>(sx), bytes);
  }
}

void TCanvas::Draw(int x, int y, const TBitmap& graphic) {
  const int gw = graphic.Width(), gh = graphic.Height();
  const int x0 = std::max(0, -x), y0 = std::max(0, -y);
  const int x1 = std::min(gw, FBitmap.Width() - x), y1 = std::min(gh, FBitmap.Height() - y);
  if (x1 <= x0 || y1 <= y0) return;
  if (!graphic.Transparent) {
    for (int gy = y0; gy < y1; ++gy)
      std::memcpy(FBitmap.ScanLine(y + gy) + 3 * static_cast<std::size_t>(x + x0),
                  graphic.ScanLine(gy) + 3 * static_cast<std::size_t>(x0),
                  3 * static_cast<std::size_t>(x1 - x0));
    return;
  }
  // In automatic mode the key is the bottom-left pixel, in fixed mode the set colour.
  const TColor key = graphic.TransparentMode == TTransparentMode::tmFixed ? graphic.TransparentColor
                                                                           : graphic.Pixel(0, gh - 1);
  const std::uint8_t kb = Blue(key), kg = Green(key), kr = Red(key);
  // Within each opaque run of the graphic's mask, copy the stretches that
  // are not of the key colour.
  for (const TBitmap::TRun& run : graphic.OpaqueRuns()) {
    if (run.Row < y0 || run.Row >= y1) continue;
    const int first = std::max(run.Start, x0), last = std::min(run.End, x1);
    if (first >= last) continue;
    const std::uint8_t* s = graphic.ScanLine(run.Row);
    std::uint8_t* row = FBitmap.ScanLine(y + run.Row);
    auto isKey = [&](int gx) {
      const std::uint8_t* p = s + 3 * gx;
      return p[0] == kb && p[1] == kg && p[2] == kr;
    };
    for (int gx = first; gx < last;) {
      while (gx < last && isKey(gx)) ++gx;
      const int start = gx;
      while (gx < last && !isKey(gx)) ++gx;
      if (gx > start)
        std::memcpy(row + 3 * static_cast<std::size_t>(x + start), s + 3 * start,
                    3 * static_cast<std::size_t>(gx - start));
    }
  }
}

}  // namespace imaging
