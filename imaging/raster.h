#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/colour.h"
#include "imaging/rect.h"

namespace imaging {

// A window of rows Top ... Bottom - 1 of a picture, laid out as a BMP file
// stores them: the bottom row of the window first, each row RowSize bytes.
// A whole picture is the window of all its rows; a band is a window of some.
struct TRowWindow {
  std::uint8_t* Data = nullptr;
  std::size_t RowSize = 0;
  int Top = 0;
  int Bottom = 0;
  std::uint8_t* Row(int y) const {
    return Data + static_cast<std::size_t>(Bottom - 1 - y) * RowSize;
  }
};

// The pixels of a whole picture, for reading.
struct TPixelView {
  const std::uint8_t* Data = nullptr;
  std::size_t RowSize = 0;
  int Height = 0;
  const std::uint8_t* Row(int y) const {
    return Data + static_cast<std::size_t>(Height - 1 - y) * RowSize;
  }
};

// A run of pixels on one row that a sprite's mask leaves opaque.
struct TOpaqueRun {
  int Row;
  int Start;
  int End;  // exclusive
};

// Each draws the part of its area (a rectangle already clipped to the
// picture) that falls inside the window, whole rows at a time. Source pixel
// (sourceX, sourceY) lands on the area's top-left pixel.
void FillArea(const TRowWindow& window, const TRect& area, TColor colour);
// The source may be the window's own picture, the area overlapping its
// source in any direction: the copy gives what copying through a buffer of
// its own would, as memmove does.
void CopyArea(const TRowWindow& window, const TRect& area, const TPixelView& source, int sourceX,
              int sourceY);
// Copies the sprite's pixels within its opaque runs, except those of the key
// colour. The runs come in row order. The sprite's pixels are not the
// window's own (the canvas draws a picture onto itself from a copy).
void DrawSpriteArea(const TRowWindow& window, const TRect& area, const TPixelView& sprite,
                    const std::vector<TOpaqueRun>& runs, int sourceX, int sourceY, TColor key);
// A sprite's stretches without its key colour, made ready to be drawn many
// times: row by row, as byte offsets and lengths within the row.
struct TSpriteSpans {
  struct TSpan {
    std::uint32_t Offset, Bytes;
  };
  int Width = 0;
  std::vector<std::uint32_t> RowFirst;  // row r's spans: RowFirst[r] ... RowFirst[r + 1] - 1
  std::vector<TSpan> Spans;
};
TSpriteSpans SpansWithoutKey(const TPixelView& sprite, int width,
                             const std::vector<TOpaqueRun>& runs, TColor key);
// As DrawSpriteArea with the key the spans were made for; a draw may be cut
// at any side.
void DrawSpriteSpans(const TRowWindow& window, const TRect& area, const TPixelView& sprite,
                     const TSpriteSpans& spans, int sourceX, int sourceY);

}  // namespace imaging
