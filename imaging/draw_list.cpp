/*
 * Records drawing on a large picture and replays it later into row windows. Add files each
 * operation under the bands it touches, and SourceIndex keeps a shared entry for each distinct
 * source, so an operation carries only an index. PlayAll draws over whatever the window already
 * holds, while PaintRows first blanks what the operations may leave bare. Both end in PlayBand,
 * which replays a band's chunks from first to last, so later drawing lands on top.
 */
#include "imaging/draw_list.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "imaging/bitmap.h"

namespace imaging {

// The division rounds up: a height of kBandRows + 1 gives two bands, the second with a single row.
TDrawList::TDrawList(int width, int height, std::size_t rowSize)
    : FWidth(width),
      FHeight(height),
      FRowSize(rowSize),
      FBands(static_cast<std::size_t>((height + kBandRows - 1) / kBandRows)) {}

TDrawList::~TDrawList() {
  for (const TBand& band : FBands) {
    for (TChunk* chunk = band.First; chunk;) {
      // The link lies inside the chunk, so it is read before the chunk is freed.
      TChunk* const next = chunk->Next;
      base::TArena::Free(chunk);
      chunk = next;
    }
  }
}

void TDrawList::Fill(const TRect& area, TColor colour) {
  Add({area, 0, 0, colour, 0, TKind::Fill});
}

void TDrawList::Copy(const TRect& area, const TBitmap& source, int sourceX, int sourceY) {
  Add({area, sourceX, sourceY, 0, SourceIndex(source, false, 0), TKind::Copy});
}

void TDrawList::DrawSprite(const TRect& area, const TBitmap& sprite, int sourceX, int sourceY,
                           TColor key) {
  Add({area, sourceX, sourceY, key, SourceIndex(sprite, true, key), TKind::Sprite});
}

void TDrawList::Add(const TOp& op) {
  if (op.Area.Right <= op.Area.Left || op.Area.Bottom <= op.Area.Top) return;
  // Bottom is exclusive, hence the - 1: an area that ends at row kBandRows stays in band 0.
  for (int b = op.Area.Top / kBandRows; b <= (op.Area.Bottom - 1) / kBandRows; ++b) {
    TBand& band = FBands[static_cast<std::size_t>(b)];
    if (!band.Last || band.Last->Count == TChunk::kOps) {
      // Construction zeroes the chunk, so it starts with no successor and a Count of 0.
      auto* chunk =
          std::construct_at(static_cast<TChunk*>(FArena.Allocate(sizeof(TChunk), alignof(TChunk))));
      (band.Last ? band.Last->Next : band.First) = chunk;
      band.Last = chunk;
    }
    band.Last->Ops[band.Last->Count++] = op;
    const bool allRows =
        op.Area.Top <= b * kBandRows && op.Area.Bottom >= std::min(FHeight, (b + 1) * kBandRows);
    // Sprites may leave pixels untouched, so they never count as cover. Cover grows only from the
    // left without a gap: fills of columns 0-60 and then 50-100 give 100, but in the reverse order
    // only 60, which merely costs PaintRows a needless clearing.
    if (op.Kind != TKind::Sprite && allRows && op.Area.Left <= band.CoveredTo)
      band.CoveredTo = std::max(band.CoveredTo, op.Area.Right);
  }
  ++FCount;
}

std::uint32_t TDrawList::SourceIndex(const TBitmap& image, bool sprite, TColor key) {
  // Tiles and sprites come from a few hundred list images, each drawn many
  // times: one entry per image. An image keeps its pixels and runs while they
  // are shared, so their addresses name it.
  const TSourceKey name{image.View().Data, sprite ? &image.OpaqueRuns() : nullptr,
                        sprite ? key : 0};
  if (const auto it = FSourceIndex.find(name); it != FSourceIndex.end()) return it->second;
  const base::TArenaScope scope(FArena);
  // The sprite's own runs stay with the entry: while they live, no other
  // runs can take their address.
  TSource source{image.Share(), {}};
  if (sprite) {
    // The key's pixels are taken out once here, so replaying the sprite needs no colour test.
    source.Spans = SpansWithoutKey(source.Image.View, image.Width(), *source.Image.Runs, key);
  } else {
    source.Image.Runs.reset();
  }
  const auto index = static_cast<std::uint32_t>(FSources.size());
  FSources.push_back(std::move(source));
  try {
    FSourceIndex.emplace(name, index);
  } catch (...) {
    // Without its map entry the source could not be found again, so the two are added together or
    // not at all.
    FSources.pop_back();
    throw;
  }
  return index;
}

void TDrawList::Play(const TOp& op, const TRowWindow& window) const {
  switch (op.Kind) {
    case TKind::Fill:
      FillArea(window, op.Area, op.Colour);
      break;
    case TKind::Copy:
      CopyArea(window, op.Area, FSources[op.Source].Image.View, op.SourceX, op.SourceY);
      break;
    case TKind::Sprite: {
      const TSource& sprite = FSources[op.Source];
      DrawSpriteSpans(window, op.Area, sprite.Image.View, sprite.Spans, op.SourceX, op.SourceY);
      break;
    }
  }
}

void TDrawList::PlayAll(const TRowWindow& picture) const {
  for (int band = 0; band < static_cast<int>(FBands.size()); ++band) PlayBand(band, picture);
}

void TDrawList::PlayBand(int band, const TRowWindow& window) const {
  // The band's rows of window, as a window of their own.
  const int top = band * kBandRows, bottom = std::min(FHeight, top + kBandRows);
  // Rows lie bottom-up in memory, so the window starts at the band's last row. Operations keep
  // their full areas; these bounds hold them to the band.
  const TRowWindow rows{window.Row(bottom - 1), window.RowSize, top, bottom};
  for (const TChunk* chunk = FBands[static_cast<std::size_t>(band)].First; chunk;
       chunk = chunk->Next)
    for (std::uint32_t i = 0; i < chunk->Count; ++i) Play(chunk->Ops[i], rows);
}

void TDrawList::PaintRows(const TRowWindow& window) const {
  const int first = window.Top / kBandRows, last = (window.Bottom - 1) / kBandRows;
  for (int band = first; band <= last; ++band) {
    // What no operation covers is black, and the row padding zero.
    const int bandTop = band * kBandRows, bandBottom = std::min(FHeight, bandTop + kBandRows);
    const std::size_t pixelBytes = 3 * static_cast<std::size_t>(FWidth);
    // Full cover makes clearing the pixels pointless, but operations do not reach the padding: a
    // width of 5 in 16-byte rows leaves one byte to zero.
    if (FBands[static_cast<std::size_t>(band)].CoveredTo >= FWidth) {
      if (pixelBytes < FRowSize)
        for (int y = bandTop; y < bandBottom; ++y)
          std::memset(window.Row(y) + pixelBytes, 0, FRowSize - pixelBytes);
    } else {
      std::memset(window.Row(bandBottom - 1), 0,
                  static_cast<std::size_t>(bandBottom - bandTop) * FRowSize);
    }
    PlayBand(band, window);
  }
}

}  // namespace imaging
