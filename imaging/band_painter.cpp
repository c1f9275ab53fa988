#include "imaging/band_painter.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/memory/arena.h"
#include "base/process/worker_thread.h"
#include "imaging/file_place.h"

namespace imaging {
namespace {

struct TPiece {
  int Top, Bottom;
  // How far into its buffer, which starts on a page, the piece lies: see
  // FilePlace.
  std::size_t Place = 0;
};

// The bands of one piece, handed out one at a time to whichever thread asks:
// the worker and, once it has handed the piece before on, the caller. The
// buffer is read when a band is painted: the second buffer is taken once the
// worker has started.
class TPieceBands {
 public:
  TPieceBands(const TPiece& piece, std::size_t rowSize, std::uint8_t* const& buffer)
      : FPiece(piece),
        FRowSize(rowSize),
        FBuffer(buffer),
        FCount((piece.Bottom - 1) / TBandPainter::kBandRows - piece.Top / TBandPainter::kBandRows +
               1) {}

  // Paints bands until none is left. Without its buffer (taking it failed)
  // nothing is painted: the failure reaches the caller through the job that
  // took it.
  void PaintClaimed(const TBandPainter& painter) {
    if (!FBuffer) return;
    const int first = FPiece.Top / TBandPainter::kBandRows;
    for (int k = FNext.fetch_add(1, std::memory_order_relaxed); k < FCount;
         k = FNext.fetch_add(1, std::memory_order_relaxed)) {
      const int top = (first + k) * TBandPainter::kBandRows;
      const int bottom = std::min(FPiece.Bottom, top + TBandPainter::kBandRows);
      // The buffer holds the piece bottom row first.
      try {
        painter.PaintRows(TRowWindow{
            FBuffer + FPiece.Place + static_cast<std::size_t>(FPiece.Bottom - bottom) * FRowSize,
            FRowSize, top, bottom});
      } catch (...) {
        // Counted all the same, so that no one waits for it for ever.
        FFailed.store(true, std::memory_order_relaxed);
        CountDone();
        throw;
      }
      CountDone();
    }
  }

  // Waits until every band is painted, by whichever thread claimed it.
  void WaitPainted() {
    std::unique_lock lock(FDoneLock);
    FAllDone.wait(lock, [this] { return FDone == FCount; });
  }
  // Whether a band raised instead of being painted.
  bool Failed() const { return FFailed.load(std::memory_order_relaxed); }

 private:
  const TPiece FPiece;
  const std::size_t FRowSize;
  std::uint8_t* const& FBuffer;
  const int FCount;
  std::atomic<int> FNext = 0;
  std::atomic<bool> FFailed = false;
  // The bands painted, under a lock rather than an atomic wait, which
  // misses wake-ups on some of the systems the programs are built for.
  std::mutex FDoneLock;
  std::condition_variable FAllDone;
  int FDone = 0;

  void CountDone() {
    bool all;
    {
      const std::lock_guard lock(FDoneLock);
      all = ++FDone == FCount;
    }
    if (all) FAllDone.notify_all();
  }
};

// Paints the pieces into two buffers in turn and hands each on in order:
// while hand has piece i, the worker paints piece i + 1, so the drawing of
// a large picture hides behind its writing. A painter whose bands may be
// drawn at once also has the caller paint what is left of piece i + 1 once
// hand returns, rather than wait, and both paint the first piece.
void PaintAndHand(const TBandPainter& painter, std::size_t rowSize,
                  const std::vector<TPiece>& pieces,
                  const std::function<void(const TRowWindow&)>& hand) {
  if (pieces.empty() || rowSize == 0) return;
  std::size_t most = 0;
  for (const TPiece& p : pieces)
    most = std::max(most, p.Place + static_cast<std::size_t>(p.Bottom - p.Top) * rowSize);
  // Not zeroed: the painter draws every byte. In an arena of its own, which
  // gives its memory back once the picture is out.
  base::TArena memory;
  const auto take = [&] {
    return static_cast<std::uint8_t*>(memory.Allocate(most, kFilePageBytes));
  };
  const base::TArenaPtr<std::uint8_t[]> first(take());
  if (pieces.size() == 1) {
    const TRowWindow whole{first.get() + pieces[0].Place, rowSize, pieces[0].Top, pieces[0].Bottom};
    painter.PaintRows(whole);
    hand(whole);
    return;
  }
  // The second buffer is fresh memory, whose pages the system zeroes as they
  // are first touched, which on a virtual machine can take milliseconds: it
  // is taken and touched on the worker while the first piece is painted and
  // written.
  base::TArenaPtr<std::uint8_t[]> second;
  std::uint8_t* buffers[2] = {first.get(), nullptr};
  const bool shared = painter.BandsApart();
  // One claim of bands for each piece, made as the piece is started.
  std::vector<std::unique_ptr<TPieceBands>> bands(pieces.size());
  const auto start = [&](std::size_t i) -> TPieceBands& {
    bands[i] = std::make_unique<TPieceBands>(pieces[i], rowSize, buffers[i % 2]);
    return *bands[i];
  };
  // Last: leaving early (a write that fails) waits for the job under way
  // before the buffers and the claims go.
  base::TWorkerThread worker;
  // A painter of heavy bands that may be drawn at once has a second thread
  // paint beside the worker from the third piece on (it learns of the
  // second buffer through the caller): a picture dense with sprites takes
  // longer to draw than to write.
  std::optional<base::TWorkerThread> helper;
  if (shared && painter.HeavyBands() && pieces.size() > 2) helper.emplace();
  TPieceBands& firstPiece = start(0);
  std::future<void> secondBuffer = worker.Post([&] {
    second.reset(take());
    // A byte of every page, so that none of them faults while it is painted.
    for (std::size_t at = 0; at < most; at += kFilePageBytes) second[at] = 0;
    buffers[1] = second.get();
    if (shared) firstPiece.PaintClaimed(painter);
  });
  firstPiece.PaintClaimed(painter);
  firstPiece.WaitPainted();
  // A band the worker could not paint: its error, before any pixel goes out.
  if (firstPiece.Failed()) secondBuffer.get();
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::future<void> next, beside;
    TPieceBands* ahead = nullptr;
    if (i + 1 < pieces.size()) {
      // Runs after the job that takes the second buffer.
      ahead = &start(i + 1);
      next = worker.Post([&painter, ahead] { ahead->PaintClaimed(painter); });
      if (helper && i >= 1)
        beside = helper->Post([&painter, ahead] { ahead->PaintClaimed(painter); });
    }
    hand(TRowWindow{buffers[i % 2] + pieces[i].Place, rowSize, pieces[i].Top, pieces[i].Bottom});
    // From here on the second buffer is known on this thread too.
    if (i == 0) secondBuffer.get();
    if (ahead && shared) ahead->PaintClaimed(painter);
    if (next.valid()) next.get();
    if (beside.valid()) beside.get();
    bands[i].reset();
  }
}

int BandCount(int height) {
  return (height + TBandPainter::kBandRows - 1) / TBandPainter::kBandRows;
}

TPiece Bands(int first, int last, int height) {
  return {first * TBandPainter::kBandRows, std::min(height, (last + 1) * TBandPainter::kBandRows),
          0};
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
  // The file stores rows bottom-up, after its headers: the last bands go first.
  std::uint64_t offset = kBmpPixelOffset;
  for (int last = bands - 1; last >= 0; last -= perPiece) {
    TPiece piece = Bands(std::max(0, last - perPiece + 1), last, height);
    piece.Place = FilePlace(offset);
    offset += static_cast<std::uint64_t>(piece.Bottom - piece.Top) * rowSize;
    pieces.push_back(piece);
  }
  PaintAndHand(painter, rowSize, pieces, [&](const TRowWindow& w) {
    sink(w.Data, static_cast<std::size_t>(w.Bottom - w.Top) * w.RowSize);
  });
}

void WritePaintedFromTop(const TBandPainter& painter, int height, std::size_t rowSize,
                         int bandsPerPiece, const TRowsSink& sink) {
  const int bands = BandCount(height), perPiece = std::max(1, bandsPerPiece);
  if (bands == 0 || rowSize == 0) return;
  // One buffer, painted here and handed on piece by piece: what takes the
  // rows from the top (the PNG writer) keeps every processor busy
  // compressing them, and a thread painting beside it would only wait for
  // one of them, and hold this one up while it waited.
  const std::size_t most =
      static_cast<std::size_t>(std::min(height, perPiece * TBandPainter::kBandRows)) * rowSize;
  base::TArena memory;
  const base::TArenaPtr<std::uint8_t[]> buffer(
      static_cast<std::uint8_t*>(memory.Allocate(most, kFilePageBytes)));
  for (int first = 0; first < bands; first += perPiece) {
    const TPiece piece = Bands(first, std::min(bands - 1, first + perPiece - 1), height);
    const TRowWindow window{buffer.get(), rowSize, piece.Top, piece.Bottom};
    painter.PaintRows(window);
    sink({window.Data, window.RowSize, window.Bottom - window.Top});
  }
}

}  // namespace imaging
