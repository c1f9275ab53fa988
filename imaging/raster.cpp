#include "imaging/raster.h"

#include <algorithm>
#include <cstring>

namespace imaging {
namespace {

// The rows of area that the window holds.
struct TRows {
  int First, Last;  // Last exclusive
};
TRows RowsInWindow(const TRowWindow& window, const TArea& area) {
  return {std::max(area.Top, window.Top), std::min(area.Bottom, window.Bottom)};
}

// Calls stretch(start, end) for each stretch of pixels first ... last - 1 of
// a sprite row that are not of the key colour.
template <class TStretch>
void ForEachStretchWithoutKey(const std::uint8_t* row, int first, int last, TColor key,
                              TStretch&& stretch) {
  const std::uint8_t kb = Blue(key), kg = Green(key), kr = Red(key);
  auto isKey = [&](int x) {
    const std::uint8_t* p = row + 3 * x;
    return p[0] == kb && p[1] == kg && p[2] == kr;
  };
  for (int x = first; x < last;) {
    while (x < last && isKey(x)) ++x;
    const int start = x;
    while (x < last && !isKey(x)) ++x;
    if (x > start) stretch(start, x);
  }
}

}  // namespace

void FillArea(const TRowWindow& window, const TArea& area, TColor colour) {
  const TRows rows = RowsInWindow(window, area);
  if (rows.First >= rows.Last || area.Right <= area.Left) return;
  const std::size_t offset = 3 * static_cast<std::size_t>(area.Left);
  const std::size_t bytes = 3 * static_cast<std::size_t>(area.Right - area.Left);
  const std::uint8_t pattern[3] = {Blue(colour), Green(colour), Red(colour)};
  const bool grey = pattern[0] == pattern[1] && pattern[1] == pattern[2];
  const std::uint8_t* first = window.Row(rows.First) + offset;
  for (int y = rows.First; y < rows.Last; ++y) {
    std::uint8_t* row = window.Row(y) + offset;
    if (grey) {
      std::memset(row, pattern[0], bytes);
    } else if (y == rows.First) {
      for (std::size_t i = 0; i < bytes; i += 3) std::memcpy(row + i, pattern, 3);
    } else {
      std::memcpy(row, first, bytes);
    }
  }
}

void CopyArea(const TRowWindow& window, const TArea& area, const TPixelView& source, int sourceX,
              int sourceY) {
  const TRows rows = RowsInWindow(window, area);
  if (rows.First >= rows.Last || area.Right <= area.Left) return;
  const std::size_t bytes = 3 * static_cast<std::size_t>(area.Right - area.Left);
  const std::size_t from = 3 * static_cast<std::size_t>(sourceX);
  const std::size_t to = 3 * static_cast<std::size_t>(area.Left);
  // A copy within one picture may overlap itself.
  for (int y = rows.First; y < rows.Last; ++y)
    std::memmove(window.Row(y) + to, source.Row(sourceY + y - area.Top) + from, bytes);
}

void DrawSpriteArea(const TRowWindow& window, const TArea& area, const TPixelView& sprite,
                    const std::vector<TOpaqueRun>& runs, int sourceX, int sourceY,
                    const TColor* key) {
  const TRows rows = RowsInWindow(window, area);
  if (rows.First >= rows.Last || area.Right <= area.Left) return;
  // Sprite coordinates of what is to be drawn.
  const int originX = area.Left - sourceX, originY = area.Top - sourceY;
  const int firstRow = rows.First - originY, lastRow = rows.Last - originY;
  const int x0 = area.Left - originX, x1 = area.Right - originX;
  auto run = std::lower_bound(runs.begin(), runs.end(), firstRow,
                              [](const TOpaqueRun& r, int row) { return r.Row < row; });
  for (; run != runs.end() && run->Row < lastRow; ++run) {
    const int first = std::max(run->Start, x0), last = std::min(run->End, x1);
    if (first >= last) continue;
    const std::uint8_t* s = sprite.Row(run->Row);
    std::uint8_t* row = window.Row(originY + run->Row);
    if (!key) {
      std::memcpy(row + 3 * static_cast<std::size_t>(originX + first), s + 3 * first,
                  3 * static_cast<std::size_t>(last - first));
      continue;
    }
    ForEachStretchWithoutKey(s, first, last, *key, [&](int start, int end) {
      std::memcpy(row + 3 * static_cast<std::size_t>(originX + start), s + 3 * start,
                  3 * static_cast<std::size_t>(end - start));
    });
  }
}

std::vector<TOpaqueRun> RunsWithoutKey(const TPixelView& sprite,
                                       const std::vector<TOpaqueRun>& runs, TColor key) {
  std::vector<TOpaqueRun> out;
  for (const TOpaqueRun& run : runs)
    ForEachStretchWithoutKey(sprite.Row(run.Row), run.Start, run.End, key, [&](int start, int end) {
      out.push_back({run.Row, start, end});
    });
  return out;
}

}  // namespace imaging
