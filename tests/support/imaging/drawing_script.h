#pragma once

// A drawing script chosen by a string of bytes: fills, rectangle copies and
// transparent draws that reach past every edge of the picture and across its
// bands, at times from anywhere in the int range, with reads, saves and
// changes to the sources in between. Run once with every picture drawn at
// once and once with every picture recorded, it must see the same pixels at
// every read and write the same bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/canvas.h"

namespace testing_support {

// Choices taken from the bytes in turn; once they run out every choice is 0.
class TChoices {
 public:
  explicit TChoices(std::span<const std::uint8_t> bytes) : FBytes(bytes) {}
  bool Done() const { return FPos >= FBytes.size(); }
  // 0 ... n - 1.
  int Pick(int n) {
    unsigned v = 0;
    for (int i = 0; i < 2; ++i) v = v << 8 | (FPos < FBytes.size() ? FBytes[FPos++] : 0u);
    return static_cast<int>(v % static_cast<unsigned>(n));
  }
  int Between(int low, int high) { return low + Pick(high - low + 1); }
  // Any int at all, from four bytes.
  int AnyInt() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | (FPos < FBytes.size() ? FBytes[FPos++] : 0u);
    return static_cast<int>(v);
  }

 private:
  std::span<const std::uint8_t> FBytes;
  std::size_t FPos = 0;
};

struct TDrawingOutcome {
  std::vector<imaging::TColor> Reads;  // pixels read between the operations
  std::vector<std::uint8_t> Written;   // every save's pixel data, one after the other
  std::size_t LargestPiece = 0;        // the largest piece a save handed on
  bool operator==(const TDrawingOutcome& other) const {
    return Reads == other.Reads && Written == other.Written;
  }
};

namespace drawing_script_detail {

// Colours few enough that sprite pixels often match the key.
constexpr imaging::TColor kColours[] = {imaging::clBlack, 0x101010, 0xFF0000,        0x00FF00,
                                        0x0000FF,         0x123456, imaging::clWhite};
inline imaging::TColor Colour(TChoices& c) {
  return kColours[c.Pick(7)];
}

// A pattern of the colours, and of transparent pixels where mask is set,
// that one choice selects.
inline void Paint(imaging::TBitmap& bitmap, TChoices& c, bool mask) {
  bitmap.Materialise();
  const unsigned pattern = static_cast<unsigned>(c.Pick(1 << 16));
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) {
      const unsigned v = (static_cast<unsigned>(x * 73 + y * 151) ^ pattern) * 2654435761u >> 16;
      bitmap.SetPixel(x, y, kColours[v % 7]);
      if (mask) bitmap.SetPixelTransparent(x, y, v / 7 % 3 == 0);
    }
}

// Mostly low ... high, near the picture; now and then anywhere in the int
// range, where sizes and sums of coordinates no longer fit an int.
inline int Coordinate(TChoices& c, int low, int high) {
  return c.Pick(8) == 0 ? c.AnyInt() : c.Between(low, high);
}

// An edge of a rectangle whose other edge is at from, mostly low ... high
// beyond it.
inline int FarEdge(TChoices& c, int from, int low, int high) {
  if (c.Pick(8) == 0) return c.AnyInt();
  const std::int64_t edge = std::int64_t{from} + c.Between(low, high);
  return static_cast<int>(std::clamp<std::int64_t>(edge, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

inline imaging::TRect SomeRect(TChoices& c, int width, int height) {
  const int left = Coordinate(c, -20, width + 4), top = Coordinate(c, -20, height + 4);
  return imaging::Rect(left, top, FarEdge(c, left, -2, width + 24),
                       FarEdge(c, top, -2, height + 24));
}

// Reading the pixels of a recorded picture draws it whole first, and it has
// its pixels from then on.
inline void Read(imaging::TBitmap& picture, TChoices& c, TDrawingOutcome& out) {
  if (picture.Width() == 0 || picture.Height() == 0) return;
  picture.Materialise();
  out.Reads.push_back(picture.Pixel(c.Pick(picture.Width()), c.Pick(picture.Height())));
}

inline void Save(const imaging::TBitmap& picture, TDrawingOutcome& out) {
  picture.WritePixelData([&](const std::uint8_t* data, std::size_t size) {
    out.Written.insert(out.Written.end(), data, data + size);
    out.LargestPiece = std::max(out.LargestPiece, size);
  });
}

}  // namespace drawing_script_detail

// recorded: every picture, sources included, is recorded rather than drawn at once.
inline TDrawingOutcome RunDrawingScript(std::span<const std::uint8_t> bytes, bool recorded) {
  using namespace drawing_script_detail;
  struct TThreshold {
    explicit TThreshold(std::size_t bytes)
        : Previous(imaging::SetRecordingThresholdForTesting(bytes)) {}
    ~TThreshold() { imaging::SetRecordingThresholdForTesting(Previous); }
    std::size_t Previous;
  } threshold(recorded ? 0 : std::numeric_limits<std::size_t>::max());

  TChoices c(bytes);
  TDrawingOutcome out;
  imaging::TBitmap picture, tile, sprite, spriteCopy;
  // Tall enough for several bands; widths of every row padding.
  picture.SetSize(c.Between(1, 61), c.Between(1, 90));
  tile.SetSize(c.Between(1, 24), c.Between(1, 40));
  Paint(tile, c, false);
  sprite.SetSize(c.Between(1, 24), c.Between(1, 40));
  Paint(sprite, c, true);
  sprite.Transparent = true;
  sprite.TransparentMode = imaging::TTransparentMode::tmFixed;

  imaging::TCanvas& canvas = picture.Canvas();
  for (int step = 0; step < 64 && !c.Done(); ++step) {
    const int w = picture.Width(), h = picture.Height();
    switch (c.Pick(13)) {
      case 0:
      case 1:
        canvas.Brush.Color = Colour(c);
        canvas.FillRect(SomeRect(c, w, h));
        break;
      case 2:
      case 3:
      case 4:
        canvas.CopyRect(SomeRect(c, w, h), tile.Canvas(), SomeRect(c, tile.Width(), tile.Height()));
        break;
      case 5:
      case 6:
      case 7:
        sprite.TransparentColor = Colour(c);
        canvas.Draw(Coordinate(c, -30, w + 4), Coordinate(c, -45, h + 4),
                    c.Pick(2)            ? sprite
                    : spriteCopy.Width() ? spriteCopy
                                         : sprite);
        break;
      case 8:
        Read(picture, c, out);
        break;
      case 9:
        Save(picture, out);
        break;
      case 10:
        // Sources change after they were drawn from, and copies of them
        // change their own mask; what was drawn before stays as it was.
        if (c.Pick(2)) {
          // A source sized afresh is itself recorded until it is drawn from.
          if (c.Pick(3) == 0) {
            tile.SetSize(c.Between(1, 24), c.Between(1, 40));
          } else {
            tile.Materialise();
            tile.SetPixel(c.Pick(tile.Width()), c.Pick(tile.Height()), Colour(c));
          }
          tile.Canvas().Brush.Color = Colour(c);
          tile.Canvas().FillRect(SomeRect(c, tile.Width(), tile.Height()));
        } else {
          spriteCopy.Assign(sprite);
          spriteCopy.Transparent = true;
          spriteCopy.TransparentMode = imaging::TTransparentMode::tmFixed;
          spriteCopy.TransparentColor = Colour(c);
          spriteCopy.SetPixelTransparent(c.Pick(sprite.Width()), c.Pick(sprite.Height()),
                                         c.Pick(2));
        }
        break;
      case 12: {
        // A band's height of fills and tile copies from left to right, some
        // touching, some with a gap, as a tile pass draws.
        const int top = c.Pick(6) * imaging::TDrawList::kBandRows - c.Pick(2);
        for (int x = c.Between(-3, 2); x < w;) {
          const int width = c.Between(1, 20);
          const imaging::TRect r =
              imaging::Rect(x, top, x + width, top + imaging::TDrawList::kBandRows + c.Pick(2));
          if (c.Pick(2)) {
            canvas.Brush.Color = Colour(c);
            canvas.FillRect(r);
          } else {
            canvas.CopyRect(r, tile.Canvas(), imaging::Rect(0, 0, width, r.Height()));
          }
          x += width + (c.Pick(4) == 0);
        }
        break;
      }
      case 11:
        // The picture as its own source, or sized afresh (recorded again).
        if (c.Pick(2)) {
          canvas.CopyRect(SomeRect(c, w, h), canvas, SomeRect(c, w, h));
        } else {
          picture.SetSize(c.Between(0, 61), c.Between(0, 90));
        }
        break;
    }
  }
  Save(picture, out);
  picture.Materialise();
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) out.Reads.push_back(picture.Pixel(x, y));
  return out;
}

}  // namespace testing_support
