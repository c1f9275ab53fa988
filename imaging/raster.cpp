#include "imaging/raster.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace imaging {
namespace {

// The rows of area that the window holds.
struct TRows {
  int First, Last;  // Last exclusive
};
TRows RowsInWindow(const TRowWindow& window, const TRect& area) {
  return {std::max(area.Top, window.Top), std::min(area.Bottom, window.Bottom)};
}

// Moves bytes as memmove does, the lengths of a sprite row's stretches
// inline: a length up to 128 bytes is two overlapping pieces, loaded before
// anything is stored. bench/sprite_spans_bench.cpp measures what this gains
// over calling memmove for each stretch.
inline void MoveBytes(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
  auto move = [&]<std::size_t kPart>() {
    std::uint8_t head[kPart], tail[kPart];
    std::memcpy(head, from, kPart);
    std::memcpy(tail, from + n - kPart, kPart);
    std::memcpy(to, head, kPart);
    std::memcpy(to + n - kPart, tail, kPart);
  };
  if (n > 128) {
    std::memmove(to, from, n);
  } else if (n > 64) {
    move.template operator()<64>();
  } else if (n > 32) {
    move.template operator()<32>();
  } else if (n >= 16) {
    move.template operator()<16>();
  } else if (n >= 8) {
    move.template operator()<8>();
  } else if (n >= 4) {
    move.template operator()<4>();
  } else if (n >= 2) {
    move.template operator()<2>();
  } else if (n == 1) {
    *to = *from;
  }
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

// Copies rows (at least one) of bytes; `to` and `from` step by their own
// strides. A copy within one picture may overlap itself, so each row is
// moved as memmove would. A tile's rows are 48 bytes: with the size known,
// the copy is a few loads and stores in place of a call.
template <std::size_t kFixed>
inline void MoveRows(std::uint8_t* to, std::ptrdiff_t toStep, const std::uint8_t* from,
                     std::ptrdiff_t fromStep, int rows, std::size_t bytes) {
  auto move = [&] {
    if constexpr (kFixed > 0) {
      // All loads, then all stores: a move, which compilers lay out in place.
      std::uint8_t row[kFixed];
      std::memcpy(row, from, kFixed);
      std::memcpy(to, row, kFixed);
    } else {
      std::memmove(to, from, bytes);
    }
  };
  // The last row apart: no step past it, which would point outside the
  // pictures.
  for (int i = 1; i < rows; ++i) {
    move();
    to += toStep;
    from += fromStep;
  }
  move();
}

// The parts of runs whose pixels are not of the key colour: drawing a sprite
// many times with one key then copies whole runs without looking at pixels.
std::vector<TOpaqueRun> RunsWithoutKey(const TPixelView& sprite,
                                       const std::vector<TOpaqueRun>& runs, TColor key) {
  std::vector<TOpaqueRun> out;
  for (const TOpaqueRun& run : runs)
    ForEachStretchWithoutKey(sprite.Row(run.Row), run.Start, run.End, key, [&](int start, int end) {
      out.push_back({run.Row, start, end});
    });
  return out;
}

}  // namespace

void FillArea(const TRowWindow& window, const TRect& area, TColor colour) {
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

void CopyArea(const TRowWindow& window, const TRect& area, const TPixelView& source, int sourceX,
              int sourceY) {
  const TRows rows = RowsInWindow(window, area);
  if (rows.First >= rows.Last || area.Right <= area.Left) return;
  const std::size_t bytes = 3 * static_cast<std::size_t>(area.Right - area.Left);
  std::uint8_t* to = window.Row(rows.First) + 3 * static_cast<std::size_t>(area.Left);
  const std::uint8_t* from =
      source.Row(sourceY + rows.First - area.Top) + 3 * static_cast<std::size_t>(sourceX);
  // Both store rows bottom-up: the next row down lies one row earlier.
  auto toStep = -static_cast<std::ptrdiff_t>(window.RowSize);
  auto fromStep = -static_cast<std::ptrdiff_t>(source.RowSize);
  const int count = rows.Last - rows.First;
  // A copy within one picture, as memmove: rows copied top-down would
  // overwrite source rows still to be read when the area lies lower in the
  // picture than its source, which is at lower addresses. Then the rows go
  // bottom-up, from the lowest address on. Each row itself is moved as
  // memmove moves it, which covers an area beside its source on the same
  // rows. Between two pictures the order makes no difference.
  if (std::less<>()(to, from)) {
    to += (count - 1) * toStep;
    from += (count - 1) * fromStep;
    toStep = -toStep;
    fromStep = -fromStep;
  }
  if (bytes == 48 && count == 16) {
    // A whole tile: the row count known too, the loop unrolls.
    MoveRows<48>(to, toStep, from, fromStep, 16, bytes);
  } else if (bytes == 48) {
    MoveRows<48>(to, toStep, from, fromStep, count, bytes);
  } else {
    MoveRows<0>(to, toStep, from, fromStep, count, bytes);
  }
}

void DrawSpriteArea(const TRowWindow& window, const TRect& area, const TPixelView& sprite,
                    const std::vector<TOpaqueRun>& runs, int sourceX, int sourceY, TColor key) {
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
    ForEachStretchWithoutKey(s, first, last, key, [&](int start, int stop) {
      MoveBytes(row + 3 * (originX + start), s + 3 * start,
                3 * static_cast<std::size_t>(stop - start));
    });
  }
}

TSpriteSpans SpansWithoutKey(const TPixelView& sprite, int width,
                             const std::vector<TOpaqueRun>& runs, TColor key) {
  const std::vector<TOpaqueRun> stretches = RunsWithoutKey(sprite, runs, key);
  TSpriteSpans spans;
  spans.Width = width;
  spans.RowFirst.assign(static_cast<std::size_t>(sprite.Height) + 1, 0);
  spans.Spans.reserve(stretches.size());
  for (const TOpaqueRun& run : stretches) {
    spans.Spans.push_back({3 * static_cast<std::uint32_t>(run.Start),
                           3 * static_cast<std::uint32_t>(run.End - run.Start)});
    ++spans.RowFirst[static_cast<std::size_t>(run.Row) + 1];
  }
  for (std::size_t r = 1; r < spans.RowFirst.size(); ++r)
    spans.RowFirst[r] += spans.RowFirst[r - 1];
  return spans;
}

namespace {

// Row by row from sprite row first to last - 1, each span cut to the bytes
// drawFrom ... drawTo - 1 of the row, which land on `to` onward. A draw cut
// at neither side keeps whole spans and skips the cutting.
template <bool kCut>
void CopySpans(const TSpriteSpans& spans, int first, int last, const std::uint8_t* from,
               std::ptrdiff_t fromStep, std::uint8_t* to, std::ptrdiff_t toStep,
               std::uint32_t drawFrom, std::uint32_t drawTo) {
  const std::uint32_t* rowFirst = spans.RowFirst.data();
  const TSpriteSpans::TSpan* all = spans.Spans.data();
  for (int r = first;;) {
    for (const TSpriteSpans::TSpan *span = all + rowFirst[r], *end = all + rowFirst[r + 1];
         span != end; ++span) {
      if constexpr (kCut) {
        const std::uint32_t begin = std::max(span->Offset, drawFrom);
        const std::uint32_t stop = std::min(span->Offset + span->Bytes, drawTo);
        if (begin < stop) MoveBytes(to + (begin - drawFrom), from + begin, stop - begin);
      } else {
        MoveBytes(to + span->Offset, from + span->Offset, span->Bytes);
      }
    }
    if (++r == last) break;
    // No step past the last row: that would point outside the pictures.
    from -= fromStep;
    to -= toStep;
  }
}

}  // namespace

void DrawSpriteSpans(const TRowWindow& window, const TRect& area, const TPixelView& sprite,
                     const TSpriteSpans& spans, int sourceX, int sourceY) {
  const TRows rows = RowsInWindow(window, area);
  if (rows.First >= rows.Last || area.Right <= area.Left) return;
  // Whole rows of the sprite, from the first the window holds: sprite row r
  // lands on the window's row originY + r, both stored bottom-up. Sprite
  // column sourceX lands on the area's left column.
  const int originY = area.Top - sourceY;
  const int first = rows.First - originY, last = rows.Last - originY;
  const std::uint8_t* from = sprite.Row(first);
  std::uint8_t* to = window.Row(rows.First) + 3 * static_cast<std::size_t>(area.Left);
  const auto fromStep = static_cast<std::ptrdiff_t>(sprite.RowSize);
  const auto toStep = static_cast<std::ptrdiff_t>(window.RowSize);
  const auto drawFrom = 3 * static_cast<std::uint32_t>(sourceX);
  const auto drawTo = 3 * static_cast<std::uint32_t>(sourceX + area.Right - area.Left);
  if (sourceX > 0 || area.Right - area.Left < spans.Width) {
    CopySpans<true>(spans, first, last, from, fromStep, to, toStep, drawFrom, drawTo);
  } else {
    CopySpans<false>(spans, first, last, from, fromStep, to, toStep, drawFrom, drawTo);
  }
}

}  // namespace imaging
