#include "imaging/band_painter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/memory/arena.h"
#include "base/process/stop_signals.h"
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

// The bands of one piece, in the buffer of the thread that hands it on,
// handed out one at a time to whichever thread asks: that one, the thread
// painting beside it, and for the first piece the worker.
class TPieceBands {
 public:
  TPieceBands(const TPiece& piece, std::size_t rowSize, std::uint8_t* buffer)
      : FPiece(piece),
        FRowSize(rowSize),
        FBuffer(buffer),
        FCount((piece.Bottom - 1) / TBandPainter::kBandRows - piece.Top / TBandPainter::kBandRows +
               1) {}

  // Paints bands until none is left.
  void PaintClaimed(const TBandPainter& painter) {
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
  std::uint8_t* const FBuffer;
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

// Whose turn it is to hand a piece on, and the first failure, after which
// nothing more is handed on.
class TTurns {
 public:
  // Waits until the pieces before piece have been handed on; false once a
  // failure has stopped the picture. The other thread is most often about
  // to hand its piece on, so the wait first only looks, for up to about
  // twice what handing a piece on takes: a thread put to sleep costs the
  // system's waking it, which on a virtual machine takes tens of
  // microseconds, once for every piece.
  bool WaitFor(std::size_t piece) {
    constexpr auto kLooking = std::chrono::microseconds(500);
    const auto until = std::chrono::steady_clock::now() + kLooking;
    while (!Decided(piece)) {
      if (std::chrono::steady_clock::now() >= until) {
        std::unique_lock lock(FLock);
        FChanged.wait(lock, [&] { return Decided(piece); });
        break;
      }
      std::this_thread::yield();
    }
    return !FFailed.load(std::memory_order_acquire);
  }
  void Handed(std::size_t piece) {
    {
      const std::lock_guard lock(FLock);
      FNext.store(piece + 1, std::memory_order_release);
    }
    FChanged.notify_all();
  }
  void Fail(std::exception_ptr error) {
    {
      const std::lock_guard lock(FLock);
      if (!FError) FError = std::move(error);
      FFailed.store(true, std::memory_order_release);
    }
    FChanged.notify_all();
  }
  void RaiseIfFailed() {
    const std::lock_guard lock(FLock);
    if (FError) std::rethrow_exception(FError);
  }

 private:
  bool Decided(std::size_t piece) const {
    return FFailed.load(std::memory_order_acquire) ||
           FNext.load(std::memory_order_acquire) == piece;
  }

  std::mutex FLock;
  std::condition_variable FChanged;
  std::atomic<std::size_t> FNext = 0;
  std::atomic<bool> FFailed = false;
  std::exception_ptr FError;  // under FLock
};

// Paints the pieces and hands each on in order. Two threads take them in
// turn, this one the even pieces and a worker the odd ones: each paints its
// piece into a buffer of its own and hands it on once the piece before it
// has been. Handing a piece on (for a file, the system's copy of it into the
// file's pages) then reads bytes that its own processor has just written
// and still holds in its cache; bytes painted on another processor took a
// fifth longer to copy out. While one thread hands its piece on, the other
// paints the next, so the drawing of a large picture hides behind its
// writing.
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
    return base::TArenaPtr<std::uint8_t[]>(
        static_cast<std::uint8_t*>(memory.Allocate(most, kFilePageBytes)));
  };
  if (pieces.size() == 1) {
    const base::TArenaPtr<std::uint8_t[]> buffer = take();
    const TRowWindow whole{buffer.get() + pieces[0].Place, rowSize, pieces[0].Top,
                           pieces[0].Bottom};
    painter.PaintRows(whole);
    hand(whole);
    return;
  }
  TTurns turns;
  // One claim of bands for each piece, made as its thread starts it, and
  // kept to the end: a thread painting beside may still be looking at one.
  std::vector<std::unique_ptr<TPieceBands>> bands(pieces.size());
  // The buffers, before the threads that paint into them.
  const base::TArenaPtr<std::uint8_t[]> first = take();
  // The worker's buffer is fresh memory, whose pages the system zeroes as
  // they are first touched, which on a virtual machine can take
  // milliseconds: it is taken and touched there, while the first piece is
  // painted here.
  base::TArenaPtr<std::uint8_t[]> second;
  // A painter of heavy bands that may be drawn at once has a third thread
  // paint beside the two from the third piece on: a picture dense with
  // sprites takes longer to draw than to write. Made after the buffers and
  // the claims, it is gone before them.
  std::optional<base::TWorkerThread> helper;
  if (painter.BandsApart() && painter.HeavyBands() && pieces.size() > 2) helper.emplace();
  // Every second piece from start on, in the buffer given.
  const auto paintAndHandFrom = [&](std::size_t start, std::uint8_t* const buffer) {
    try {
      for (std::size_t i = start; i < pieces.size(); i += 2) {
        if (!bands[i]) bands[i] = std::make_unique<TPieceBands>(pieces[i], rowSize, buffer);
        TPieceBands& piece = *bands[i];
        std::future<void> beside;
        if (helper && i >= 2)
          beside = helper->Post([&painter, &piece] { piece.PaintClaimed(painter); });
        piece.PaintClaimed(painter);
        piece.WaitPainted();
        // A band that another thread could not paint: the thread beside
        // raises its error here; the worker, helping with the first piece,
        // gives its own. The piece is not handed on either way.
        if (piece.Failed()) {
          if (beside.valid()) beside.get();
          return;
        }
        if (!turns.WaitFor(i)) return;
        hand(TRowWindow{buffer + pieces[i].Place, rowSize, pieces[i].Top, pieces[i].Bottom});
        turns.Handed(i);
      }
    } catch (...) {
      turns.Fail(std::current_exception());
    }
  };
  // The first piece is waited for by every other: the worker, once its
  // buffer is ready, helps paint it where the bands may be drawn at once.
  bands[0] = std::make_unique<TPieceBands>(pieces[0], rowSize, first.get());
  {
    // Gone before the rest: its job has ended by then.
    base::TWorkerThread worker;
    std::future<void> odd = worker.Post([&] {
      // The worker writes too: a write that ends the run by its signal ends
      // it here as on this thread.
      const base::TWriteSignalsDelivered delivered;
      try {
        second = take();
        // A byte of every page, so that none of them faults while it is
        // painted.
        for (std::size_t at = 0; at < most; at += kFilePageBytes) second[at] = 0;
        if (painter.BandsApart()) bands[0]->PaintClaimed(painter);
      } catch (...) {
        turns.Fail(std::current_exception());
        return;
      }
      paintAndHandFrom(1, second.get());
    });
    paintAndHandFrom(0, first.get());
    odd.get();
  }
  turns.RaiseIfFailed();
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
