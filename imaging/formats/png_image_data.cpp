#include "imaging/formats/png_image_data.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>
#include <utility>

#include "base/process/worker_thread.h"
#include "base/rtl/bytes.h"
#include "compress/adler32.h"
#include "compress/crc32.h"

namespace imaging {
namespace {

constexpr std::size_t kHistory = 32768;  // what a piece may refer back to
bool gSecondThread = true;

}  // namespace

bool SetSecondThreadForTesting(bool allowed) {
  return std::exchange(gSecondThread, allowed);
}

struct TPngImageData::TPiece {
  // The last bytes of the piece before, then the piece's own.
  std::vector<std::uint8_t> Window = std::vector<std::uint8_t>(kHistory + kPieceSize);
  std::size_t History = 0;
  std::size_t Size = 0;
  bool First = false;
  bool Last = false;
  // The chunk: length (filled in when written), type, data; crc to follow.
  // Room for a piece that does not compress is made at once, so that the
  // buffer is never moved while it grows.
  std::vector<std::uint8_t> Chunk = [] {
    std::vector<std::uint8_t> chunk;
    chunk.reserve(kPieceSize + kPieceSize / 64 + 4096);
    return chunk;
  }();
  std::uint32_t Adler = 1;     // of the piece's own bytes
  std::uint32_t CrcState = 0;  // of type and data so far
  std::future<void> Done;      // while on the second thread
};

TPngImageData::TPngImageData(TWrite write) : FWrite(std::move(write)) {
  FPieces[0] = std::make_unique<TPiece>();
}

TPngImageData::~TPngImageData() = default;

void TPngImageData::Append(const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    if (Current().Size == kPieceSize) Submit(false);
    TPiece& piece = Current();
    const std::size_t n = std::min(size, kPieceSize - piece.Size);
    std::memcpy(piece.Window.data() + piece.History + piece.Size, data, n);
    piece.Size += n;
    data += n;
    size -= n;
  }
}

void TPngImageData::Finish() {
  Submit(true);
  while (!FInFlight.empty()) WriteOldest();
}

void TPngImageData::Compress(TPiece& piece, TDeflater& deflater) {
  std::vector<std::uint8_t>& chunk = piece.Chunk;
  chunk.assign({0, 0, 0, 0, 'I', 'D', 'A', 'T'});
  // The zlib header: deflate with a 32 KB window, no dictionary, fastest
  // level; the two bytes read as a multiple of 31.
  if (piece.First) chunk.insert(chunk.end(), {0x78, 0x01});
  const std::uint8_t* const data = piece.Window.data() + piece.History;
  deflater.CompressPiece(data, piece.Size, piece.History, piece.Last, chunk);
  piece.Adler = Adler32(1, data, piece.Size);
  piece.CrcState = Crc32Update(kCrc32Start, chunk.data() + 4, chunk.size() - 4);
}

// Whether the second thread has at most the piece under way.
bool TPngImageData::SecondThreadFree() {
  int waiting = 0;
  for (const int k : FInFlight) {
    std::future<void>& done = FPieces[k]->Done;
    if (done.valid() && done.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
      ++waiting;
  }
  return waiting <= 1;
}

void TPngImageData::Submit(bool last) {
  TPiece& piece = Current();
  piece.First = !std::exchange(FStarted, true);
  piece.Last = last;
  bool toWorker = !last && gSecondThread && !FNoWorker;
  if (toWorker && !FWorker) {
    try {
      FWorkerDeflater = std::make_unique<TDeflater>();
      FWorker = std::make_unique<base::TWorkerThread>();
    } catch (const std::system_error&) {
      FNoWorker = true;  // all pieces on this thread: the same bytes, later
    }
  }
  toWorker = toWorker && FWorker && SecondThreadFree();
  if (toWorker) {
    piece.Done = FWorker->Post([this, &piece] { Compress(piece, *FWorkerDeflater); });
  } else {
    Compress(piece, FDeflater);
  }
  FInFlight.push_back(FCurrent);
  WriteFinished();
  if (last) return;

  // The next piece goes to a buffer whose piece is written, and starts with
  // the last bytes of this one.
  auto free = [this] {
    for (int k = 0; k < kPieces; ++k)
      if (k != FCurrent && std::find(FInFlight.begin(), FInFlight.end(), k) == FInFlight.end())
        return k;
    return -1;
  };
  int next = free();
  while (next < 0) {
    WriteOldest();
    next = free();
  }
  if (!FPieces[next]) FPieces[next] = std::make_unique<TPiece>();
  TPiece& following = *FPieces[next];
  const std::size_t available = piece.History + piece.Size;
  following.History = std::min(kHistory, available);
  std::memcpy(following.Window.data(), piece.Window.data() + available - following.History,
              following.History);
  following.Size = 0;
  FCurrent = next;
}

// Writes the pieces that are ready, in order, up to the first that is not.
void TPngImageData::WriteFinished() {
  while (!FInFlight.empty()) {
    std::future<void>& done = FPieces[FInFlight.front()]->Done;
    if (done.valid() && done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    WriteOldest();
  }
}

void TPngImageData::WriteOldest() {
  TPiece& piece = *FPieces[FInFlight.front()];
  if (piece.Done.valid()) piece.Done.get();
  FInFlight.erase(FInFlight.begin());
  FAdler = piece.First ? piece.Adler : CombineAdler32(FAdler, piece.Adler, piece.Size);
  std::vector<std::uint8_t>& chunk = piece.Chunk;
  std::uint32_t crc = piece.CrcState;
  if (piece.Last) {
    // The stream ends with the checksum of all the rows' bytes.
    std::uint8_t adler[4];
    base::PutBE32(adler, FAdler);
    chunk.insert(chunk.end(), adler, adler + 4);
    crc = Crc32Update(crc, adler, 4);
  }
  base::PutBE32(chunk.data(), static_cast<std::uint32_t>(chunk.size() - 8));
  std::uint8_t end[4];
  base::PutBE32(end, Crc32Final(crc));
  chunk.insert(chunk.end(), end, end + 4);
  FWrite(chunk.data(), chunk.size());
}

}  // namespace imaging
