#include "imaging/band_painter.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <vector>

#include "base/memory/arena.h"
#include "base/process/worker_thread.h"

namespace imaging {
namespace {

struct TPiece {
  int Top, Bottom;
};

// The bands of one piece, handed out one at a time to whichever thread asks:
// the worker and, once it has handed the piece before on, the caller.
class TPieceBands {
 public:
  TPieceBands(const TPiece& piece, std::size_t rowSize, std::uint8_t* buffer)
      : FPiece(piece), FRowSize(rowSize), FBuffer(buffer) {}

  // Paints bands until none is left.
  void PaintClaimed(const TBandPainter& painter) {
    const int first = FPiece.Top / TBandPainter::kBandRows;
    const int count = (FPiece.Bottom - 1) / TBandPainter::kBandRows - first + 1;
    for (int k = FNext.fetch_add(1, std::memory_order_relaxed); k < count;
         k = FNext.fetch_add(1, std::memory_order_relaxed)) {
      const int top = (first + k) * TBandPainter::kBandRows;
      const int bottom = std::min(FPiece.Bottom, top + TBandPainter::kBandRows);
      // The buffer holds the piece bottom row first.
      painter.PaintRows(
          TRowWindow{FBuffer + static_cast<std::size_t>(FPiece.Bottom - bottom) * FRowSize,
                     FRowSize, top, bottom});
    }
  }

 private:
  const TPiece FPiece;
  const std::size_t FRowSize;
  std::uint8_t* const FBuffer;
  std::atomic<int> FNext = 0;
};

// Paints the pieces into two buffers in turn and hands each on in order:
// while hand has piece i, the worker paints piece i + 1, so the drawing of
// a large picture hides behind its writing. A painter whose bands may be
// drawn at once also has the caller paint what is left of piece i + 1 once
// hand returns, rather than wait, and both start on the first piece.
void PaintAndHand(const TBandPainter& painter, std::size_t rowSize,
                  const std::vector<TPiece>& pieces,
                  const std::function<void(const TRowWindow&)>& hand) {
  if (pieces.empty() || rowSize == 0) return;
  std::size_t most = 0;
  for (const TPiece& p : pieces)
    most = std::max(most, static_cast<std::size_t>(p.Bottom - p.Top) * rowSize);
  // Not zeroed: the painter draws every byte. In an arena of its own, which
  // gives its memory back once the picture is out.
  base::TArena memory;
  const base::TArenaPtr<std::uint8_t[]> first(static_cast<std::uint8_t*>(memory.Allocate(most)));
  const auto window = [&](std::size_t i, std::uint8_t* buffer) {
    return TRowWindow{buffer, rowSize, pieces[i].Top, pieces[i].Bottom};
  };
  if (pieces.size() == 1) {
    painter.PaintRows(window(0, first.get()));
    hand(window(0, first.get()));
    return;
  }
  const base::TArenaPtr<std::uint8_t[]> second(static_cast<std::uint8_t*>(memory.Allocate(most)));
  std::uint8_t* const buffers[2] = {first.get(), second.get()};
  const bool shared = painter.BandsApart();
  // One claim of bands for each piece, made as the piece is started.
  std::vector<std::unique_ptr<TPieceBands>> bands(pieces.size());
  const auto start = [&](std::size_t i) -> TPieceBands& {
    bands[i] = std::make_unique<TPieceBands>(pieces[i], rowSize, buffers[i % 2]);
    return *bands[i];
  };
  // Last: leaving early (a write that fails) waits for the piece under way
  // before the buffers and the claims go.
  base::TWorkerThread worker;
  {
    TPieceBands& piece = start(0);
    std::future<void> helper;
    if (shared) helper = worker.Post([&painter, &piece] { piece.PaintClaimed(painter); });
    piece.PaintClaimed(painter);
    if (helper.valid()) helper.get();
  }
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::future<void> next;
    TPieceBands* ahead = nullptr;
    if (i + 1 < pieces.size()) {
      ahead = &start(i + 1);
      next = worker.Post([&painter, ahead] { ahead->PaintClaimed(painter); });
    }
    hand(window(i, buffers[i % 2]));
    if (ahead && shared) ahead->PaintClaimed(painter);
    if (next.valid()) next.get();
    bands[i].reset();
  }
}

int BandCount(int height) {
  return (height + TBandPainter::kBandRows - 1) / TBandPainter::kBandRows;
}

TPiece Bands(int first, int last, int height) {
  return {first * TBandPainter::kBandRows, std::min(height, (last + 1) * TBandPainter::kBandRows)};
}

}  // namespace

int BandsPerPiece(std::size_t rowSize) {
  const std::size_t band = rowSize * TBandPainter::kBandRows;
  return band == 0 ? 1 : static_cast<int>(std::max<std::size_t>(1, kPieceBytes / band));
}

void WritePaintedBottomUp(const TBandPainter& painter, int height, std::size_t rowSize,
                          const TPixelSink& sink) {
  const int bands = BandCount(height), perPiece = BandsPerPiece(rowSize);
  std::vector<TPiece> pieces;
  // The file stores rows bottom-up: the last bands go first.
  for (int last = bands - 1; last >= 0; last -= perPiece)
    pieces.push_back(Bands(std::max(0, last - perPiece + 1), last, height));
  PaintAndHand(painter, rowSize, pieces, [&](const TRowWindow& w) {
    sink(w.Data, static_cast<std::size_t>(w.Bottom - w.Top) * w.RowSize);
  });
}

void WritePaintedFromTop(const TBandPainter& painter, int height, std::size_t rowSize,
                         int bandsPerPiece, const TRowsSink& sink) {
  const int bands = BandCount(height), perPiece = std::max(1, bandsPerPiece);
  std::vector<TPiece> pieces;
  for (int first = 0; first < bands; first += perPiece)
    pieces.push_back(Bands(first, std::min(bands - 1, first + perPiece - 1), height));
  PaintAndHand(painter, rowSize, pieces, [&](const TRowWindow& w) {
    sink({w.Data, w.RowSize, w.Bottom - w.Top});
  });
}

}  // namespace imaging
