#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "compress/deflate.h"

namespace base {
class TArena;
class TWorkerThread;
}  // namespace base

namespace imaging {

// The image data of a PNG file: the filtered rows, compressed as one zlib
// stream and written as IDAT chunks as they are ready, never held whole.
//
// The rows are cut into pieces of kPieceSize bytes, each compressed on its
// own (see compress/deflate.h) into one chunk, so the bytes are the same
// whichever thread compresses which piece. On one processor, or for a
// picture of one piece, this thread compresses each piece as it is filled.
// Otherwise a pool of up to a thread for each processor the run may use (at
// most kMostThreads), made as the pieces come, takes them from one queue,
// oldest first, and this thread only draws: drawing costs a small part of
// compressing, and a thread of the pool that waited for this one to draw
// would be a processor idle. The chunks are written in
// order. Whatever the pool's threads allocate comes from the arena of the
// thread that made this, as if it had done the work itself.
class TPngImageData {
 public:
  static constexpr std::size_t kPieceSize = std::size_t{256} << 10;
  static constexpr int kMostThreads = 8;

  using TWrite = std::function<void(const std::uint8_t* data, std::size_t size)>;
  // A picture of tiles gives where its cells are (see match_finder.h).
  explicit TPngImageData(TWrite write, const compress::TCellLayout& cells = {});
  ~TPngImageData();
  TPngImageData(const TPngImageData&) = delete;
  TPngImageData& operator=(const TPngImageData&) = delete;

  // Adds bytes of the filtered rows.
  void Append(const std::uint8_t* data, std::size_t size);
  // Adds a row with no filter: its filter byte, then the pixels, given as
  // blue, green, red, in PNG's red, green, blue order.
  void AppendBgrRow(const std::uint8_t* bgr, std::size_t pixels);
  // Ends the stream and writes what is left of it.
  void Finish();

 private:
  struct TPiece;
  struct TWorker;

  void Submit(bool last);
  void GrowPool();
  void Queue(TPiece& piece);
  void Drain(TWorker& worker);
  void Compress(TPiece& piece, compress::TDeflater& deflater);
  std::size_t BuffersAllowed() const;
  void WriteOldest();
  void WriteFinished();
  TPiece& Current() { return *FPieces[static_cast<std::size_t>(FCurrent)]; }

  TWrite FWrite;
  compress::TCellLayout FCells;
  base::TArena* FArena;
  std::vector<std::unique_ptr<TPiece>> FPieces;
  int FCurrent = 0;
  std::uint64_t FOffset = 0;   // of the current piece in the stream
  std::vector<int> FInFlight;  // pieces submitted and not yet written, oldest first
  std::uint32_t FAdler = 1;
  std::size_t FLargestChunk = 0;  // the most a written piece's chunk held, 0 before the first
  // This thread's compressor, made when it first compresses a piece: only
  // with no pool.
  std::unique_ptr<compress::TDeflater> FDeflater;
  // Chunk buffers of pieces written, for the next pieces compressed.
  std::mutex FSpareLock;
  std::vector<std::vector<std::uint8_t>> FSpareChunks;
  int FThreads = 0;  // the pool's, or 1 for this one alone; 0 until the first piece
  std::mutex FQueueLock;
  std::deque<TPiece*> FWaiting;                    // pieces for the pool, oldest first
  std::vector<std::unique_ptr<TWorker>> FWorkers;  // last: they stop before the rest goes
};

// The threads pieces are compressed on (1: this one alone; more: a pool of
// that many), instead of the processors' count (0 goes back to that); gives
// the previous setting.
int SetThreadsForTesting(int threads);

}  // namespace imaging
