#include "imaging/formats/png_image_data.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <system_error>
#include <utility>

#include "base/memory/arena.h"
#include "base/process/processor_count.h"
#include "base/process/worker_thread.h"
#include "base/rtl/bytes.h"
#include "base/rtl/copy_bytes.h"
#include "compress/adler32.h"
#include "compress/crc32.h"
#include "compress/deflate_settings.h"

namespace imaging {
namespace {

constexpr std::size_t kHistory = 32768;  // what a piece may refer back to
int gThreadsForTesting = 0;

bool IsReady(const std::future<void>& done) {
  return !done.valid() || done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Blue, green, red to red, green, blue for count pixels. Five pixels at a
// time are turned in one 16-byte vector, whose last byte the next step
// writes again; then two at a time in an 8-byte word, whose last two bytes
// the next step writes again, so the last pixels go one by one. Vector
// bytes are numbered as they lie in memory, so this holds on any byte order.
void SwizzleBgrToRgb(const std::uint8_t* from, std::uint8_t* to, std::size_t count) {
  using TBytes16 = std::uint8_t __attribute__((vector_size(16)));
  constexpr TBytes16 kGreen = {0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0};
  constexpr TBytes16 kRed = {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
  constexpr TBytes16 kBlue = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0};
  const TBytes16 zero = {};
  for (; count >= 6; count -= 5, from += 15, to += 15) {
    TBytes16 x;
    std::memcpy(&x, from, 16);
    // The bytes two on, and two back; 16 picks a zero.
    const TBytes16 down =
        __builtin_shufflevector(x, zero, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 16);
    const TBytes16 up =
        __builtin_shufflevector(x, zero, 16, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13);
    x = (x & kGreen) | (down & kRed) | (up & kBlue);
    std::memcpy(to, &x, 16);
  }
  if constexpr (std::endian::native == std::endian::little) {
    for (; count >= 3; count -= 2, from += 6, to += 6) {
      std::uint64_t x;
      std::memcpy(&x, from, 8);
      x = (x & 0x000000FF0000FF00u) | ((x >> 16) & 0x00000000FF0000FFu) |
          ((x << 16) & 0x0000FF0000FF0000u);
      std::memcpy(to, &x, 8);
    }
  }
  for (; count > 0; --count, from += 3, to += 3) {
    to[0] = from[2];
    to[1] = from[1];
    to[2] = from[0];
  }
}

}  // namespace

int SetThreadsForTesting(int threads) {
  return std::exchange(gThreadsForTesting, threads);
}

struct TPngImageData::TPiece {
  // The last bytes of the piece before, then the piece's own.
  std::vector<std::uint8_t> Window = std::vector<std::uint8_t>(kHistory + kPieceSize);
  std::size_t History = 0;
  std::size_t Size = 0;
  std::uint64_t Offset = 0;  // of the piece's own bytes in the stream
  bool First = false;
  bool Last = false;
  // The chunk: length (filled in when written), type, data; crc to follow.
  // It grows to what the piece compresses to. A buffer taken for it when
  // compressing starts and given back once written: a piece waiting to be
  // compressed, or being filled, holds none.
  std::vector<std::uint8_t> Chunk;
  std::uint32_t Adler = 1;        // of the piece's own bytes, summed when it is compressed
  std::uint32_t CrcState = 0;     // of type and data so far
  std::promise<void> Compressed;  // set by the thread of the pool that takes it
  std::future<void> Done;         // while queued for the pool
};

// A thread of the pool and the compressor that only it uses.
struct TPngImageData::TWorker {
  compress::TDeflater Deflater;
  bool Draining = false;  // has been given the queue, guarded by FQueueLock
  base::TWorkerThread Thread;
};

TPngImageData::TPngImageData(TWrite write, const compress::TCellLayout& cells)
    : FWrite(std::move(write)), FCells(cells), FArena(&base::CurrentArena()) {
  FPieces.push_back(std::make_unique<TPiece>());
}

TPngImageData::~TPngImageData() {
  // The pool stops after the piece it is on: the rest are not wanted.
  const std::lock_guard<std::mutex> lock(FQueueLock);
  FWaiting.clear();
}

void TPngImageData::Append(const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    if (Current().Size == kPieceSize) Submit(false);
    TPiece& piece = Current();
    const std::size_t n = std::min(size, kPieceSize - piece.Size);
    std::uint8_t* const to = piece.Window.data() + piece.History + piece.Size;
    base::CopyBytes(to, data, n);
    piece.Size += n;
    data += n;
    size -= n;
  }
}

void TPngImageData::AppendBgrRow(const std::uint8_t* bgr, std::size_t pixels) {
  const std::uint8_t filter = 0;
  Append(&filter, 1);
  while (pixels > 0) {
    if (Current().Size == kPieceSize) Submit(false);
    TPiece& piece = Current();
    const std::size_t n = std::min(pixels, (kPieceSize - piece.Size) / 3);
    if (n == 0) {
      // A pixel across the end of the piece.
      std::uint8_t rgb[3];
      SwizzleBgrToRgb(bgr, rgb, 1);
      Append(rgb, 3);
      bgr += 3;
      --pixels;
      continue;
    }
    std::uint8_t* const to = piece.Window.data() + piece.History + piece.Size;
    SwizzleBgrToRgb(bgr, to, n);
    piece.Size += 3 * n;
    bgr += 3 * n;
    pixels -= n;
  }
}

void TPngImageData::Finish() {
  Submit(true);
  while (!FInFlight.empty()) WriteOldest();
}

void TPngImageData::Compress(TPiece& piece, compress::TDeflater& deflater) {
  {
    const std::lock_guard<std::mutex> lock(FSpareLock);
    if (!FSpareChunks.empty()) {
      piece.Chunk = std::move(FSpareChunks.back());
      FSpareChunks.pop_back();
    }
  }
  std::vector<std::uint8_t>& chunk = piece.Chunk;
  chunk.assign({0, 0, 0, 0, 'I', 'D', 'A', 'T'});
  if (piece.First) {
    const std::uint16_t header = compress::ZlibHeader(compress::kDeflateSettings);
    chunk.insert(chunk.end(), {static_cast<std::uint8_t>(header >> 8),
                               static_cast<std::uint8_t>(header & 0xFF)});
  }
  const std::uint8_t* const data = piece.Window.data() + piece.History;
  // Summed here, on the thread that compresses it, which reads the bytes
  // next: the thread that draws has enough to do.
  piece.Adler = compress::Adler32(1, data, piece.Size);
  deflater.CompressPiece(data, piece.Size, piece.History, piece.Last, chunk, FCells, piece.Offset);
  piece.CrcState = compress::Crc32Update(compress::kCrc32Start, chunk.data() + 4, chunk.size() - 4);
}

// Makes a thread for the pool when every thread it has is at the queue and
// it has fewer than the run may use: threads are made as pieces come, so a
// small picture makes few of them, or none.
void TPngImageData::GrowPool() {
  if (static_cast<int>(FWorkers.size()) >= FThreads) return;
  {
    const std::lock_guard<std::mutex> lock(FQueueLock);
    for (const auto& worker : FWorkers)
      if (!worker->Draining) return;
  }
  try {
    FWorkers.push_back(std::make_unique<TWorker>());
  } catch (const std::system_error&) {
    // No more threads: the same bytes, later.
    FThreads = std::max(1, static_cast<int>(FWorkers.size()));
  }
}

// Compresses waiting pieces, oldest first, until none is left. A piece
// that fails keeps what it threw for its writing to raise.
void TPngImageData::Drain(TWorker& worker) {
  const base::TArenaScope scope(*FArena);
  for (;;) {
    TPiece* piece;
    {
      const std::lock_guard<std::mutex> lock(FQueueLock);
      if (FWaiting.empty()) {
        worker.Draining = false;
        return;
      }
      piece = FWaiting.front();
      FWaiting.pop_front();
    }
    // Held here: once it is set, the piece may be written and its buffer
    // filled again, promise and all.
    std::promise<void> compressed = std::move(piece->Compressed);
    try {
      Compress(*piece, worker.Deflater);
      compressed.set_value();
    } catch (...) {
      compressed.set_exception(std::current_exception());
    }
  }
}

// Gives the piece to the pool, waking a thread of it that is not at the
// queue already. A thread that is stays there until the queue is empty, so
// no piece waits while a thread is idle.
void TPngImageData::Queue(TPiece& piece) {
  piece.Compressed = std::promise<void>();
  piece.Done = piece.Compressed.get_future();
  TWorker* wake = nullptr;
  {
    const std::lock_guard<std::mutex> lock(FQueueLock);
    FWaiting.push_back(&piece);
    for (const auto& worker : FWorkers)
      if (!worker->Draining) {
        worker->Draining = true;
        wake = worker.get();
        break;
      }
  }
  if (wake) wake->Thread.Post([this, wake] { Drain(*wake); });
}

void TPngImageData::Submit(bool last) {
  TPiece& piece = Current();
  piece.First = FOffset == 0;
  piece.Last = last;
  piece.Offset = FOffset;
  FOffset += piece.Size;
  if (FThreads == 0) {
    const int threads = gThreadsForTesting > 0 ? gThreadsForTesting : base::UsableProcessors();
    FThreads = std::clamp(threads, 1, kMostThreads);
  }
  // With one processor there is no pool. A picture of one piece has none
  // either: its piece is compressed here, as the pool would have to be made
  // for it while this thread waited.
  if (FThreads > 1 && !(last && FWorkers.empty())) GrowPool();
  if (!FWorkers.empty()) {
    Queue(piece);
  } else {
    piece.Done = {};
    if (!FDeflater) FDeflater = std::make_unique<compress::TDeflater>();
    Compress(piece, *FDeflater);
  }
  FInFlight.push_back(FCurrent);
  WriteFinished();
  if (last) return;

  // The next piece goes to a buffer whose piece is written, and starts with
  // the last bytes of this one: when every buffer is taken, this thread
  // waits for the oldest piece, which is written first.
  const std::size_t most = BuffersAllowed();
  auto free = [this] {
    for (std::size_t k = 0; k < FPieces.size(); ++k)
      if (static_cast<int>(k) != FCurrent &&
          std::find(FInFlight.begin(), FInFlight.end(), static_cast<int>(k)) == FInFlight.end())
        return static_cast<int>(k);
    return -1;
  };
  int next = free();
  while (next < 0 && FPieces.size() >= most) {
    WriteOldest();
    next = free();
  }
  if (next < 0) {
    FPieces.push_back(std::make_unique<TPiece>());
    next = static_cast<int>(FPieces.size()) - 1;
  }
  TPiece& following = *FPieces[static_cast<std::size_t>(next)];
  const std::size_t available = piece.History + piece.Size;
  following.History = std::min(kHistory, available);
  base::CopyBytes(following.Window.data(), piece.Window.data() + available - following.History,
                  following.History);
  following.Size = 0;
  FCurrent = next;
}

// How many piece buffers there may be. There is one for each thread of the
// pool and one more, the one being filled and then waiting for the first
// thread to be free, as long as the chunks may be as large as their pieces
// (rows that do not compress). Pieces that compress to less take less, and
// up to kMoreBuffers more buffers fit in the same memory, counted with the
// largest chunk written so far: a thread that is done before the oldest
// piece can then go on to the next while the oldest is still compressed.
std::size_t TPngImageData::BuffersAllowed() const {
  constexpr std::size_t kMoreBuffers = 3;
  constexpr std::size_t kWindowBytes = kHistory + kPieceSize;
  constexpr std::size_t kLargestChunk = kPieceSize + kPieceSize / 128;
  const std::size_t least = static_cast<std::size_t>(FThreads) + 1;
  const std::size_t chunk =
      FLargestChunk == 0 ? kLargestChunk : std::min(FLargestChunk, kLargestChunk);
  const std::size_t fit = least * (kWindowBytes + kLargestChunk) / (kWindowBytes + chunk);
  return std::clamp(fit, least, least + kMoreBuffers);
}

// Writes the pieces that are ready, in order, up to the first that is not.
void TPngImageData::WriteFinished() {
  while (!FInFlight.empty() && IsReady(FPieces[static_cast<std::size_t>(FInFlight.front())]->Done))
    WriteOldest();
}

void TPngImageData::WriteOldest() {
  TPiece& piece = *FPieces[static_cast<std::size_t>(FInFlight.front())];
  if (piece.Done.valid()) piece.Done.get();
  FInFlight.erase(FInFlight.begin());
  FAdler = piece.First ? piece.Adler : compress::CombineAdler32(FAdler, piece.Adler, piece.Size);
  std::vector<std::uint8_t>& chunk = piece.Chunk;
  std::uint32_t crc = piece.CrcState;
  if (piece.Last) {
    // The stream ends with the checksum of all the rows' bytes.
    std::uint8_t adler[4];
    base::PutBE32(adler, FAdler);
    chunk.insert(chunk.end(), adler, adler + 4);
    crc = compress::Crc32Update(crc, adler, 4);
  }
  base::PutBE32(chunk.data(), static_cast<std::uint32_t>(chunk.size() - 8));
  std::uint8_t end[4];
  base::PutBE32(end, compress::Crc32Final(crc));
  chunk.insert(chunk.end(), end, end + 4);
  FWrite(chunk.data(), chunk.size());
  FLargestChunk = std::max(FLargestChunk, chunk.capacity());
  const std::lock_guard<std::mutex> lock(FSpareLock);
  FSpareChunks.push_back(std::move(chunk));
  chunk = {};
}

}  // namespace imaging
