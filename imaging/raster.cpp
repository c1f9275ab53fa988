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
  const TColor k = key ? *key : 0;
  const std::uint8_t kb = Blue(k), kg = Green(k), kr = Red(k);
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
    auto isKey = [&](int gx) {
      const std::uint8_t* p = s + 3 * gx;
      return p[0] == kb && p[1] == kg && p[2] == kr;
    };
    // Copy the stretches that are not of the key colour.
    for (int gx = first; gx < last;) {
      while (gx < last && isKey(gx)) ++gx;
      const int start = gx;
      while (gx < last && !isKey(gx)) ++gx;
      if (gx > start)
        std::memcpy(row + 3 * static_cast<std::size_t>(originX + start), s + 3 * start,
                    3 * static_cast<std::size_t>(gx - start));
    }
  }
}

std::vector<TOpaqueRun> RunsWithoutKey(const TPixelView& sprite,
                                       const std::vector<TOpaqueRun>& runs, TColor key) {
  const std::uint8_t kb = Blue(key), kg = Green(key), kr = Red(key);
  std::vector<TOpaqueRun> out;
  for (const TOpaqueRun& run : runs) {
    const std::uint8_t* s = sprite.Row(run.Row);
    auto isKey = [&](int x) {
      const std::uint8_t* p = s + 3 * x;
      return p[0] == kb && p[1] == kg && p[2] == kr;
    };
    for (int x = run.Start; x < run.End;) {
      while (x < run.End && isKey(x)) ++x;
      const int start = x;
      while (x < run.End && !isKey(x)) ++x;
      if (x > start) out.push_back({run.Row, start, x});
    }
  }
  return out;
}

}  // namespace imaging
