// Arbitrary bytes through the deflate compressor as the PNG writer drives
// it: cut into pieces, each compressed on its own, on this thread or on a
// second one, put together as one zlib stream with the checksum combined
// from the pieces' own. zlib's inflate must give back every byte, and find
// the checksum right. A fault here is silently lost data in every picture.
//
// Input: one byte of choices, two bytes saying which pieces go to the
// second thread (bit k for piece k), the piece sizes, the stretch when
// asked for, then the data.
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
#include <zlib.h>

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

namespace {

using TBytes = std::vector<std::uint8_t>;

struct TInput {
  TBytes Data;
  std::vector<std::size_t> Pieces;  // sizes, adding up to the data's
  std::uint16_t SecondThread = 0;
  bool Again = false;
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
  input.SecondThread = static_cast<std::uint16_t>(head[1] | head[2] << 8);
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
void CompressOnePiece(imaging::TDeflater& deflater, const TInput& input, std::size_t k,
                      TPieceOut& out) {
  std::size_t before = 0;
  for (std::size_t j = 0; j < k; ++j) before += input.Pieces[j];
  const std::uint8_t* const data = input.Data.data() + before;
  out.Stream.clear();
  deflater.CompressPiece(data, input.Pieces[k], before, k + 1 == input.Pieces.size(), out.Stream);
  out.Adler = imaging::Adler32(1, data, input.Pieces[k]);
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

// The two threads' compressors are kept from input to input, as the PNG
// writer keeps its own from piece to piece: what one compressed before must
// not change what it writes next.
imaging::TDeflater gFirst, gSecond;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* in, std::size_t size) {
  static base::TWorkerThread worker;
  TInput input;
  if (!ParseInput(in, size, input)) return -1;

  const std::size_t count = input.Pieces.size();
  std::vector<TPieceOut> pieces(count);
  std::vector<std::future<void>> done;
  for (std::size_t k = 0; k < count; ++k) {
    if (input.SecondThread >> k & 1)
      done.push_back(worker.Post([&, k] { CompressOnePiece(gSecond, input, k, pieces[k]); }));
  }
  for (std::size_t k = 0; k < count; ++k) {
    if (!(input.SecondThread >> k & 1)) CompressOnePiece(gFirst, input, k, pieces[k]);
  }
  for (auto& d : done) d.get();

  // The zlib header (deflate, 32 KB window, fastest level), the pieces, the
  // checksum of the whole from those of the pieces.
  TBytes stream = {0x78, 0x01};
  std::uint32_t adler = 1;
  for (std::size_t k = 0; k < count; ++k) {
    stream.insert(stream.end(), pieces[k].Stream.begin(), pieces[k].Stream.end());
    adler =
        k == 0 ? pieces[k].Adler : imaging::CombineAdler32(adler, pieces[k].Adler, input.Pieces[k]);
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
