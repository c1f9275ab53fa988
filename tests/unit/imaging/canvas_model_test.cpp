// The canvas against a naive model of it: one pixel at a time, every source
// read through a buffer of its own first, coordinates in 64 bits. Copies of a
// picture onto itself that overlap in every direction, and rectangles and
// places at the ends of the int range, drawn at once and recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/canvas.h"
#include "support/imaging/recording_guard.h"

namespace {

using imaging::Rect;
using imaging::TBitmap;
using imaging::TColor;
using imaging::TRect;

// The key colour of the transparent draws; the patterns hold it here and
// there.
constexpr TColor kKey = 0x0A0B0C;

// A picture's pixels and transparent pixels, row by row from the top.
struct TModel {
  int Width = 0, Height = 0;
  std::vector<TColor> Pixels;
  std::vector<bool> Transparent;
  bool Inside(std::int64_t x, std::int64_t y) const {
    return 0 <= x && x < Width && 0 <= y && y < Height;
  }
  std::size_t At(std::int64_t x, std::int64_t y) const {
    return static_cast<std::size_t>(y * Width + x);
  }
};

TModel Read(TBitmap& bitmap) {
  bitmap.Materialise();
  TModel m{bitmap.Width(), bitmap.Height(), {}, {}};
  for (int y = 0; y < m.Height; ++y)
    for (int x = 0; x < m.Width; ++x) {
      m.Pixels.push_back(bitmap.Pixel(x, y));
      m.Transparent.push_back(bitmap.PixelTransparent(x, y));
    }
  return m;
}

// A picture of many colours, the key colour among them, with some pixels
// marked transparent when masked is set. It is drawn on its canvas, so that
// a recorded picture stays recorded.
void Paint(TBitmap& bitmap, int width, int height, int seed, bool masked) {
  TBitmap pattern;
  {
    testing_support::TRecordingThresholdGuard atOnce(std::numeric_limits<std::size_t>::max());
    pattern.SetSize(width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const int v = x * 31 + y * 17 + seed;
        pattern.SetPixel(x, y,
                         v % 11 == 0 ? kKey : imaging::RGBToColor(x * 7 + seed, y * 5, v % 251));
      }
  }
  bitmap.SetSize(width, height);
  bitmap.Canvas().CopyRect(Rect(0, 0, width, height), pattern.Canvas(), Rect(0, 0, width, height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (masked && (x * 31 + y * 17 + seed) % 7 == 0) bitmap.SetPixelTransparent(x, y, true);
  bitmap.Transparent = true;
  bitmap.TransparentMode = imaging::TTransparentMode::tmFixed;
  bitmap.TransparentColor = kKey;
}

std::int64_t Extent(std::int64_t from, std::int64_t to) {
  return std::max<std::int64_t>(0, to - from);
}

void ModelFill(TModel& m, const TRect& r, TColor c) {
  for (int y = 0; y < m.Height; ++y)
    for (int x = 0; x < m.Width; ++x)
      if (r.Left <= x && x < r.Right && r.Top <= y && y < r.Bottom) m.Pixels[m.At(x, y)] = c;
}

// Destination pixel (dest.Left + i, dest.Top + j) takes source pixel
// (sourceRect.Left + i, sourceRect.Top + j), for i and j within both
// rectangles' sizes, where both pixels lie in their pictures.
void ModelCopy(TModel& m, const TRect& dest, const TModel& source, const TRect& sourceRect) {
  const TModel from = source;  // a buffer of its own
  const std::int64_t w =
      std::min(Extent(dest.Left, dest.Right), Extent(sourceRect.Left, sourceRect.Right));
  const std::int64_t h =
      std::min(Extent(dest.Top, dest.Bottom), Extent(sourceRect.Top, sourceRect.Bottom));
  for (int y = 0; y < m.Height; ++y)
    for (int x = 0; x < m.Width; ++x) {
      const std::int64_t i = x - std::int64_t{dest.Left}, j = y - std::int64_t{dest.Top};
      if (i < 0 || i >= w || j < 0 || j >= h) continue;
      const std::int64_t sx = sourceRect.Left + i, sy = sourceRect.Top + j;
      if (from.Inside(sx, sy)) m.Pixels[m.At(x, y)] = from.Pixels[from.At(sx, sy)];
    }
}

void ModelDraw(TModel& m, std::int64_t left, std::int64_t top, const TModel& graphic) {
  const TModel from = graphic;
  for (int y = 0; y < m.Height; ++y)
    for (int x = 0; x < m.Width; ++x) {
      const std::int64_t gx = x - left, gy = y - top;
      if (!from.Inside(gx, gy) || from.Transparent[from.At(gx, gy)]) continue;
      if (from.Pixels[from.At(gx, gy)] != kKey) m.Pixels[m.At(x, y)] = from.Pixels[from.At(gx, gy)];
    }
}

// Where a case is drawn: a picture, and a tile and a sprite to draw from.
struct TScene {
  TBitmap Picture, Tile, Sprite;
};

struct TCase {
  std::string Name;
  // Draws on the scene's picture, and the same on the model of it.
  std::function<void(TScene&)> Draw;
  std::function<void(TModel& picture, const TModel& tile, const TModel& sprite)> Model;
};

std::string Text(const TRect& r) {
  std::ostringstream text;
  text << "(" << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom << ")";
  return text.str();
}

TCase Fill(const TRect& r) {
  return {"fill " + Text(r),
          [r](TScene& s) {
            s.Picture.Canvas().Brush.Color = 0x445566;
            s.Picture.Canvas().FillRect(r);
          },
          [r](TModel& p, const TModel&, const TModel&) { ModelFill(p, r, 0x445566); }};
}

// From the picture itself, or from the tile.
TCase Copy(const TRect& dest, const TRect& source, bool self) {
  return {(self ? "self copy " : "tile copy ") + Text(source) + " to " + Text(dest),
          [=](TScene& s) {
            s.Picture.Canvas().CopyRect(dest, self ? s.Picture.Canvas() : s.Tile.Canvas(), source);
          },
          [=](TModel& p, const TModel& tile, const TModel&) {
            ModelCopy(p, dest, self ? p : tile, source);
          }};
}

// The sprite, or the picture itself, drawn transparently at (x, y).
TCase Draw(int x, int y, bool self) {
  std::ostringstream name;
  name << (self ? "self draw at " : "sprite draw at ") << x << "," << y;
  return {name.str(),
          [=](TScene& s) { s.Picture.Canvas().Draw(x, y, self ? s.Picture : s.Sprite); },
          [=](TModel& p, const TModel&, const TModel& sprite) {
            ModelDraw(p, x, y, self ? p : sprite);
          }};
}

void ExpectAsModelled(const std::vector<TCase>& cases) {
  for (const bool recorded : {false, true}) {
    testing_support::TRecordingThresholdGuard threshold(
        recorded ? 0 : std::numeric_limits<std::size_t>::max());
    for (const TCase& c : cases) {
      TScene s, model;
      for (TScene* scene : {&s, &model}) {
        Paint(scene->Picture, 40, 37, 0, true);
        Paint(scene->Tile, 10, 6, 3, false);
        Paint(scene->Sprite, 9, 7, 5, true);
      }
      ASSERT_EQ(s.Picture.Drawing() != nullptr, recorded);
      TModel expected = Read(model.Picture);
      c.Model(expected, Read(model.Tile), Read(model.Sprite));
      c.Draw(s);
      EXPECT_EQ(Read(s.Picture).Pixels, expected.Pixels)
          << c.Name << (recorded ? ", recorded" : ", drawn at once");
    }
  }
}

TEST(CanvasAgainstModel, OverlappingCopiesOfAPictureOntoItself) {
  std::vector<TCase> cases;
  // Whole tiles (rows of 48 bytes, 16 of them), rows of 48 bytes fewer or
  // more than 16, narrow and wide blocks, and the whole picture, each moved
  // by a pixel, by a few and by more than its size, in every direction.
  const std::pair<int, int> sizes[] = {{16, 16}, {16, 5}, {16, 20}, {7, 3}, {23, 19}, {40, 37}};
  const int shifts[] = {-17, -5, -1, 0, 1, 5, 17};
  for (auto [w, h] : sizes)
    for (int dx : shifts)
      for (int dy : shifts) {
        const int x = 10, y = 9;
        cases.push_back(
            Copy(Rect(x + dx, y + dy, x + dx + w, y + dy + h), Rect(x, y, x + w, y + h), true));
      }
  ExpectAsModelled(cases);
}

TEST(CanvasAgainstModel, APictureDrawnTransparentlyOntoItself) {
  std::vector<TCase> cases;
  for (int dx : {-5, -1, 0, 1, 5})
    for (int dy : {-5, -1, 0, 1, 5}) cases.push_back(Draw(dx, dy, true));
  ExpectAsModelled(cases);
}

TEST(CanvasAgainstModel, RectanglesAndPlacesAtTheEndsOfTheIntRange) {
  constexpr int kMin = INT_MIN, kMax = INT_MAX;
  std::vector<TCase> cases = {
      Fill(Rect(kMin, kMin, kMax, kMax)),
      Fill(Rect(kMax, kMax, kMin, kMin)),
      Fill(Rect(kMax - 1, 0, kMax, 5)),
      Fill(Rect(kMin, 3, 4, kMax)),
      // Sizes beyond the int range, clipped to what both pictures hold.
      Copy(Rect(-5, 0, kMax, 3), Rect(0, 0, 10, 3), false),
      Copy(Rect(0, 0, 10, 3), Rect(-5, 0, kMax, 3), false),
      Copy(Rect(kMin, kMin, 3, 3), Rect(kMin, kMin, 3, 3), false),
      Copy(Rect(kMin, kMin, kMax, kMax), Rect(kMin, kMin, kMax, kMax), false),
      Copy(Rect(kMin, kMin, kMax, kMax), Rect(kMin, kMin, kMax, kMax), true),
      Copy(Rect(kMin, 0, kMax, 6), Rect(0, 0, 10, 6), false),
      Copy(Rect(0, 0, 10, 6), Rect(kMin, kMin, kMax, kMax), false),
      Copy(Rect(kMax - 3, kMax - 3, kMax, kMax), Rect(0, 0, 3, 3), false),
      Copy(Rect(0, 0, 3, 3), Rect(kMax - 3, kMax - 3, kMax, kMax), true),
      Copy(Rect(kMax, kMax, kMin, kMin), Rect(0, 0, 10, 6), false),
      Copy(Rect(2, 2, 12, 8), Rect(kMax, kMax, kMin, kMin), false),
      Draw(kMin, 0, false),
      Draw(0, kMin, false),
      Draw(kMax, kMax, false),
      Draw(kMax - 2, 3, false),
      Draw(kMin, kMin, true),
      Draw(-8, -6, false),
      Draw(39, 36, false),
  };
  ExpectAsModelled(cases);
}

}  // namespace
