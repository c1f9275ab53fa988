#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "compress/deflate.h"

namespace base {
class TWorkerThread;
}

namespace imaging {

// The image data of a PNG file: the filtered rows, compressed as one zlib
// stream and written as IDAT chunks as they are ready, never held whole.
//
// The rows are cut into pieces of kPieceSize bytes, each compressed on its
// own (see compress/deflate.h) into one chunk. A piece goes to a second
// thread when that has no more than the piece under way; otherwise this
// thread compresses it, between drawing the next. The chunks are still written in
// order, and the bytes do not depend on which thread did what.
class TPngImageData {
 public:
  static constexpr std::size_t kPieceSize = std::size_t{256} << 10;

  using TWrite = std::function<void(const std::uint8_t* data, std::size_t size)>;
  explicit TPngImageData(TWrite write);
  ~TPngImageData();
  TPngImageData(const TPngImageData&) = delete;
  TPngImageData& operator=(const TPngImageData&) = delete;

  // Adds bytes of the filtered rows.
  void Append(const std::uint8_t* data, std::size_t size);
  // Ends the stream and writes what is left of it.
  void Finish();

 private:
  struct TPiece;

  // Pieces at most in memory at once: one under way on each thread, and
  // one waiting for the second thread.
  static constexpr int kPieces = 3;

  void Submit(bool last);
  bool SecondThreadFree();
  void Compress(TPiece& piece, TDeflater& deflater);
  void WriteOldest();
  void WriteFinished();
  TPiece& Current() { return *FPieces[FCurrent]; }

  TWrite FWrite;
  std::unique_ptr<TPiece> FPieces[kPieces];
  int FCurrent = 0;
  bool FStarted = false;
  std::vector<int> FInFlight;  // pieces submitted and not yet written, oldest first
  std::uint32_t FAdler = 1;
  TDeflater FDeflater;
  std::unique_ptr<TDeflater> FWorkerDeflater;
  bool FNoWorker = false;                        // the second thread could not be started
  std::unique_ptr<base::TWorkerThread> FWorker;  // last: it stops before the rest goes
};

// Whether pieces may go to a second thread (they do unless a test says no);
// gives the previous setting.
bool SetSecondThreadForTesting(bool allowed);

}  // namespace imaging
