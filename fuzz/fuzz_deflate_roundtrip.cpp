// Arbitrary bytes through the deflate compressor as the PNG writer drives
// it: cut into pieces, each compressed on its own, on this thread or on one
// of a pool, put together as one zlib stream with the checksum combined
// from the pieces' own. zlib's inflate must give back every byte, and find
// the checksum right. A fault here is silently lost data in every picture.
//
// Input: one byte of choices, two bytes saying which pieces go to the pool
// (bit k for piece k, to thread k modulo the pool's size), the piece sizes,
// the stretch, the cell layout and the pool's size when asked for, then the
// data.
//   choices bits 0-3  how many piece sizes follow (16-bit little-endian
//                     each); the last piece takes what is left
//           bit 4     a stretch follows: a 16-bit little-endian length and
//                     a noise mask; the data is then repeated (or cut) to
//                     that length, each byte XORed with random bits under
//                     the mask, so that small inputs reach blocks cut at
//                     their token limit, stored blocks and the window's far
//                     edge
//           bit 5     the pieces are compressed again, all on this thread
//                     and in reverse order, and must give the same bytes
//           bit 6     a cell layout follows, so that the match finder
//                     offers cell rows as candidates: the row's bytes
//                     (16-bit little-endian), the bytes before the first
//                     cell and the cell's bytes, one byte each
//           bit 7     the pool's size follows: 1 + the byte modulo 8
//                     threads (otherwise 1)
// zlib's one-shot compress() has the name of the compressor's namespace;
// it is declared under another, and not called.
#define compress zlib_compress
#include <zlib.h>
#undef compress

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
#include <vector>

#include "base/process/worker_thread.h"
#include "base/rtl/bytes.h"
#include "compress/adler32.h"
#include "compress/deflate.h"
#include "compress/deflate_settings.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

constexpr std::size_t kMostPool = 8;  // the PNG writer's most threads

struct TInput {
  TBytes Data;
  std::vector<std::size_t> Pieces;  // sizes, adding up to the data's
  std::uint16_t ToPool = 0;
  bool Again = false;
  compress::TCellLayout Cells;
  std::size_t PoolSize = 1;
};

// The data repeated to size bytes, each XORed with random bits under mask.
// Left out of the coverage that guides the fuzzer, as the check of the
// output is.
__attribute__((no_sanitize("coverage"))) void Stretch(TBytes& data, std::size_t size,
                                                      std::uint8_t mask) {
  const std::size_t given = data.size();
  data.resize(size);
  std::uint32_t random = 0x9E3779B9u;
  for (std::size_t i = 0; i < size; ++i) {
    random ^= random << 13;
    random ^= random >> 17;
    random ^= random << 5;
    const std::uint8_t repeated = given ? data[i % given] : 0;
    data[i] = static_cast<std::uint8_t>(repeated ^ (random & mask));
  }
}

// Reads the choices, or gives false for an input too short to hold them.
bool ParseInput(const std::uint8_t* in, std::size_t size, TInput& input) {
  std::size_t at = 0;
  auto take = [&](std::size_t n) {
    if (size - at < n) return static_cast<const std::uint8_t*>(nullptr);
    const std::uint8_t* p = in + at;
    at += n;
    return p;
  };
  const std::uint8_t* head = take(3);
  if (!head) return false;
  const int cuts = head[0] & 15;
  input.ToPool = static_cast<std::uint16_t>(head[1] | head[2] << 8);
  input.Again = (head[0] & 0x20) != 0;
  std::vector<std::size_t> asked;
  for (int k = 0; k < cuts; ++k) {
    const std::uint8_t* p = take(2);
    if (!p) return false;
    asked.push_back(static_cast<std::size_t>(base::GetLE(p, 2)));
  }
  std::size_t stretched = 0;
  std::uint8_t mask = 0;
  const bool stretch = (head[0] & 0x10) != 0;
  if (stretch) {
    const std::uint8_t* p = take(3);
    if (!p) return false;
    stretched = static_cast<std::size_t>(base::GetLE(p, 2));
    mask = p[2];
  }
  if (head[0] & 0x40) {
    const std::uint8_t* p = take(4);
    if (!p) return false;
    input.Cells = {static_cast<std::size_t>(base::GetLE(p, 2)), p[2], p[3]};
  }
  if (head[0] & 0x80) {
    const std::uint8_t* p = take(1);
    if (!p) return false;
    input.PoolSize = 1 + p[0] % kMostPool;
  }
  input.Data.assign(in + at, in + size);
  if (stretch) Stretch(input.Data, stretched, mask);
  std::size_t left = input.Data.size();
  for (const std::size_t n : asked) {
    input.Pieces.push_back(std::min(n, left));
    left -= input.Pieces.back();
  }
  input.Pieces.push_back(left);
  return true;
}

struct TPieceOut {
  TBytes Stream;
  std::uint32_t Adler = 1;
};

// Piece k of the data, seeing all the bytes before it.
void CompressOnePiece(compress::TDeflater& deflater, const TInput& input, std::size_t k,
                      TPieceOut& out) {
  std::size_t before = 0;
  for (std::size_t j = 0; j < k; ++j) before += input.Pieces[j];
  const std::uint8_t* const data = input.Data.data() + before;
  out.Stream.clear();
  deflater.CompressPiece(data, input.Pieces[k], before, k + 1 == input.Pieces.size(), out.Stream,
                         input.Cells, before);
  out.Adler = compress::Adler32(1, data, input.Pieces[k]);
}

// zlib's inflate of a whole zlib stream, which checks its Adler-32 as well;
// aborts unless it gives exactly the expected bytes and ends where the
// stream does.
__attribute__((no_sanitize("coverage"))) void CheckInflates(const TBytes& stream,
                                                            const TBytes& expected) {
  TBytes out(expected.size() + 1);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) std::abort();
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&z, Z_FINISH);
  const bool whole = status == Z_STREAM_END && z.avail_in == 0 && z.total_out == expected.size();
  inflateEnd(&z);
  if (!whole || (!expected.empty() && std::memcmp(out.data(), expected.data(), expected.size())))
    std::abort();
}

// The compressors of this thread and of the pool are kept from input to
// input, as the PNG writer keeps its own from piece to piece: what one
// compressed before must not change what it writes next.
compress::TDeflater gFirst;
compress::TDeflater gPool[kMostPool];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* in, std::size_t size) {
  static base::TWorkerThread pool[kMostPool];
  TInput input;
  if (!ParseInput(in, size, input)) return -1;

  const std::size_t count = input.Pieces.size();
  std::vector<TPieceOut> pieces(count);
  std::vector<std::future<void>> done;
  for (std::size_t k = 0; k < count; ++k) {
    if (input.ToPool >> k & 1) {
      const std::size_t t = k % input.PoolSize;
      done.push_back(pool[t].Post([&, k, t] { CompressOnePiece(gPool[t], input, k, pieces[k]); }));
    }
  }
  for (std::size_t k = 0; k < count; ++k) {
    if (!(input.ToPool >> k & 1)) CompressOnePiece(gFirst, input, k, pieces[k]);
  }
  for (auto& d : done) d.get();

  // The zlib header, the pieces, the checksum of the whole from those of the
  // pieces.
  const std::uint16_t header = compress::ZlibHeader(compress::kDeflateSettings);
  TBytes stream = {static_cast<std::uint8_t>(header >> 8), static_cast<std::uint8_t>(header)};
  std::uint32_t adler = 1;
  for (std::size_t k = 0; k < count; ++k) {
    stream.insert(stream.end(), pieces[k].Stream.begin(), pieces[k].Stream.end());
    adler = k == 0 ? pieces[k].Adler
                   : compress::CombineAdler32(adler, pieces[k].Adler, input.Pieces[k]);
  }
  std::uint8_t check[4];
  base::PutBE32(check, adler);
  stream.insert(stream.end(), check, check + 4);
  CheckInflates(stream, input.Data);

  if (input.Again) {
    TPieceOut again;
    for (std::size_t k = count; k-- > 0;) {
      CompressOnePiece(gFirst, input, k, again);
      if (again.Stream != pieces[k].Stream || again.Adler != pieces[k].Adler) std::abort();
    }
  }
  return 0;
}
