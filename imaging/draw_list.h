#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/memory/arena.h"
#include "imaging/band_painter.h"
#include "imaging/pixel_block.h"
#include "imaging/raster.h"

namespace imaging {

class TBitmap;

// Pixels that a recorded operation reads. The block is shared with the
// bitmap they came from; a bitmap that is written to while its block is
// shared takes a copy first, so these pixels never change.
struct TSharedImage {
  std::shared_ptr<const TPixelBlock> Pixels;
  TPixelView View;
  std::shared_ptr<const std::vector<TOpaqueRun>> Runs;  // a sprite's opaque runs
};

// The drawing done on a large picture, kept as a list of operations instead
// of pixels. Each operation is filed under every band of kBandRows rows that
// it touches, so that the picture can be drawn a band at a time in a buffer
// that stays in the cache. Playing the operations of a band in recording
// order, clipped to the band, gives the band's rows exactly as drawing them
// all at once on the whole picture would.
class TDrawList : public TBandPainter {
 public:
  using TSink = TPixelSink;
  using TRowsSink = imaging::TRowsSink;

  TDrawList(int width, int height, std::size_t rowSize);
  ~TDrawList() override;
  TDrawList(const TDrawList&) = delete;
  TDrawList& operator=(const TDrawList&) = delete;

  bool Empty() const { return FCount == 0; }

  // Areas are clipped to the picture already.
  void Fill(const TRect& area, TColor colour);
  // The source's pixels, and a sprite's opaque runs, are shared, not copied.
  void Copy(const TRect& area, const TBitmap& source, int sourceX, int sourceY);
  void DrawSprite(const TRect& area, const TBitmap& sprite, int sourceX, int sourceY, TColor key);

  // Draws the whole picture on a window of all its rows.
  void PlayAll(const TRowWindow& picture) const;

  // Draws the bands of window, a window of just their rows: what no
  // operation covers is black, and the row padding zero.
  void PaintRows(const TRowWindow& window) const override;

 private:
  enum class TKind : std::uint8_t { Fill, Copy, Sprite };
  struct TOp {
    TRect Area;
    int SourceX, SourceY;  // the source pixel drawn at the area's top-left
    TColor Colour;         // a fill's colour, a sprite's key
    std::uint32_t Source;  // index into FSources
    TKind Kind;
  };
  // A band's operations are kept in a chain of chunks, blocks of the list's
  // own arena: the list grows without copying what it holds, and the tens of
  // thousands of operations of a large picture cost a page fault or two
  // instead of hundreds, each of which is dear on a virtual machine.
  struct TChunk {
    static constexpr std::size_t kOps = 56;
    TChunk* Next;
    std::uint32_t Count;
    TOp Ops[kOps];
  };
  struct TBand {
    TChunk* First = nullptr;
    TChunk* Last = nullptr;
    // Columns 0 ... CoveredTo - 1 of every row of the band are drawn over by
    // a fill or a copy: what was there before them never shows.
    int CoveredTo = 0;
  };

  void Add(const TOp& op);
  // A sprite's entry is for one key.
  std::uint32_t SourceIndex(const TBitmap& image, bool sprite, TColor key);
  void Play(const TOp& op, const TRowWindow& window) const;
  void PlayBand(int band, const TRowWindow& window) const;

  int FWidth, FHeight;
  std::size_t FRowSize;
  std::size_t FCount = 0;
  // The chunks, and the sources with their prepared spans.
  base::TArena FArena;
  std::vector<TBand> FBands;
  struct TSource {
    TSharedImage Image;
    TSpriteSpans Spans;  // a sprite's stretches without its key colour
  };
  std::vector<TSource> FSources;
  struct TSourceKey {
    const void* Pixels;
    const void* Runs;
    TColor Key;
    bool operator==(const TSourceKey&) const = default;
  };
  struct TSourceKeyHash {
    std::size_t operator()(const TSourceKey& k) const {
      return (std::hash<const void*>()(k.Pixels) * 31 + std::hash<const void*>()(k.Runs)) * 31 +
             k.Key;
    }
  };
  std::unordered_map<TSourceKey, std::uint32_t, TSourceKeyHash> FSourceIndex;
};

}  // namespace imaging
