#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "imaging/raster.h"

namespace imaging {

// Pixel data in file order, in pieces of whole rows, each handed on as soon
// as it is drawn.
using TPixelSink = std::function<void(const std::uint8_t* data, std::size_t size)>;
// Rows from the top down, in pieces of whole rows: Row(0) is a piece's top row.
using TRowsSink = std::function<void(const TPixelView& rows)>;

// What draws a picture that is held without pixels, a band of rows at a
// time. A picture is cut into bands of kBandRows rows from its top row.
class TBandPainter {
 public:
  static constexpr int kBandRows = 16;

  virtual ~TBandPainter() = default;

  // Draws every byte of the window's rows, row padding included: the window
  // starts on a band's top row and holds whole bands (the last one may be
  // cut by the picture's bottom). Called from one thread at a time unless
  // BandsApart, not always the caller's.
  virtual void PaintRows(const TRowWindow& window) const = 0;

  // Whether PaintRows may run on two threads at once for windows of
  // different bands: true when each band is drawn from what the painter
  // holds alone, never from the picture's other rows.
  virtual bool BandsApart() const { return false; }

  // Whether a band takes about as long to draw as to write, or longer (many
  // sprites over the tiles): with BandsApart, a second thread then paints
  // beside the worker.
  virtual bool HeavyBands() const { return false; }
};

// A painter's picture of height rows of rowSize bytes, in file order (bottom
// row first), in pieces of about kPieceBytes. Two threads, the caller and a
// worker, take the pieces in turn: each draws its piece and hands it to sink
// itself, while the other draws the next. So sink is called for the pieces
// in order and never twice at once, but from either thread; what it raises
// reaches the caller, and no piece after is handed on. At most two pieces
// are held.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
void WritePaintedBottomUp(const TBandPainter& painter, int height, std::size_t rowSize,
                          const TPixelSink& sink);
// The picture from the top piece down, in pieces of bandsPerPiece bands,
// each drawn on the calling thread into the one buffer held, then handed on.
void WritePaintedFromTop(const TBandPainter& painter, int height, std::size_t rowSize,
                         int bandsPerPiece, const TRowsSink& sink);
// Bands in a piece of about kPieceBytes, at least one.
int BandsPerPiece(std::size_t rowSize);

}  // namespace imaging
