#include "imaging/band_painter.h"

#include <algorithm>
#include <future>
#include <vector>

#include "base/memory/arena.h"
#include "base/process/worker_thread.h"

namespace imaging {
namespace {

struct TPiece {
  int Top, Bottom;
};

// Paints the pieces into two buffers in turn and hands each on in order:
// while hand has piece i, the worker paints piece i + 1, so the drawing of
// a large picture hides behind its writing.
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
  painter.PaintRows(window(0, first.get()));
  if (pieces.size() == 1) {
    hand(window(0, first.get()));
    return;
  }
  const base::TArenaPtr<std::uint8_t[]> second(static_cast<std::uint8_t*>(memory.Allocate(most)));
  std::uint8_t* const buffers[2] = {first.get(), second.get()};
  // Last: leaving early (a write that fails) waits for the piece under way
  // before the buffers go.
  base::TWorkerThread worker;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::future<void> next;
    if (i + 1 < pieces.size()) {
      const TRowWindow ahead = window(i + 1, buffers[(i + 1) % 2]);
      next = worker.Post([&painter, ahead] { painter.PaintRows(ahead); });
    }
    hand(window(i, buffers[i % 2]));
    if (next.valid()) next.get();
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
