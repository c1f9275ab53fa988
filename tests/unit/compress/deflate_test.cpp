// The deflate compressor, checked through zlib's inflate: what it writes
// must decode to what it was given, however the input is cut into pieces.
#include "compress/deflate.h"
#include "compress/huffman_code.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "compress/adler32.h"
#include "compress/crc32.h"
#include "support/zlib_api.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

// Compresses data in pieces of the given sizes (the last one takes the
// rest), each seeing all the bytes before it.
TBytes Compress(const TBytes& data, const std::vector<std::size_t>& pieces,
                const compress::TCellLayout& cells = {}) {
  compress::TDeflater deflater;
  TBytes out;
  std::size_t done = 0;
  for (std::size_t k = 0;; ++k) {
    const bool last = k >= pieces.size() || done + pieces[k] >= data.size();
    const std::size_t n = last ? data.size() - done : pieces[k];
    deflater.CompressPiece(data.data() + done, n, done, last, out, cells, done);
    done += n;
    if (last) return out;
  }
}

// zlib's raw inflate; fails the test unless the stream ends exactly where
// the bytes do.
TBytes Inflate(const TBytes& stream, std::size_t expected) {
  TBytes out(expected + 1);
  z_stream z{};
  inflateInit2(&z, -15);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&z, Z_FINISH);
  EXPECT_EQ(status, Z_STREAM_END) << (z.msg ? z.msg : "");
  EXPECT_EQ(z.avail_in, 0u) << "bytes after the final block";
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

TBytes RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  TBytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(random());
  return b;
}

// Rows of a picture made of 16 x 16 tiles of a few colours, stored without
// a filter: what the matcher is made for.
TBytes TileRows(int cellsWide, int cellsHigh, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<TBytes> tiles(12, TBytes(16 * 16 * 3));
  for (auto& tile : tiles) {
    const std::uint8_t palette[4] = {
        static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
        static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())};
    for (std::size_t i = 0; i < tile.size(); i += 3)
      for (int c = 0; c < 3; ++c) tile[i + c] = palette[(random() % 4 + c) % 4];
  }
  std::vector<int> cells(static_cast<std::size_t>(cellsWide * cellsHigh));
  for (auto& c : cells) c = static_cast<int>(random() % tiles.size());
  TBytes rows;
  for (int y = 0; y < cellsHigh * 16; ++y) {
    rows.push_back(0);
    for (int x = 0; x < cellsWide; ++x) {
      const TBytes& tile =
          tiles[static_cast<std::size_t>(cells[static_cast<std::size_t>(y / 16 * cellsWide + x)])];
      rows.insert(rows.end(), tile.begin() + (y % 16) * 48, tile.begin() + (y % 16 + 1) * 48);
    }
  }
  return rows;
}

struct TRoundTrip {
  const char* Name;
  std::function<TBytes()> Data;
  std::vector<std::size_t> Pieces;  // empty: one piece
  compress::TCellLayout Cells = {};
};

void PrintTo(const TRoundTrip& c, std::ostream* os) {
  *os << c.Name;
}

class DeflateRoundTrip : public ::testing::TestWithParam<TRoundTrip> {};

TEST_P(DeflateRoundTrip, InflatesToTheInput) {
  const TBytes data = GetParam().Data();
  const TBytes stream = Compress(data, GetParam().Pieces, GetParam().Cells);
  EXPECT_EQ(Inflate(stream, data.size()), data);
}

const TRoundTrip kRoundTrips[] = {
    {"Empty", [] { return TBytes{}; }, {}},
    {"EmptyPiecesAroundData",
     [] {
       return TBytes{1, 2, 3, 4, 5};
     },
     {0, 0, 3, 0}},
    {"OneByte", [] { return TBytes{42}; }, {}},
    {"ThreeBytes",
     [] {
       return TBytes{7, 7, 7};
     },
     {}},
    {"LongRunsOfZeros", [] { return TBytes(300000, 0); }, {}},
    // Stored blocks, more than 65535 bytes of them.
    {"Incompressible", [] { return RandomBytes(200000, 1); }, {}},
    {"IncompressibleInPieces", [] { return RandomBytes(200000, 2); }, {70000, 1, 65535, 3}},
    {"TileRows", [] { return TileRows(40, 30, 3); }, {}},
    {"TileRowsInPiecesOfAByte", [] { return TileRows(3, 2, 4); }, std::vector<std::size_t>(500, 1)},
    {"TileRowsInUnevenPieces", [] { return TileRows(60, 20, 5); }, {1, 999, 32768, 32769, 100000}},
    // Cell rows as candidates: pieces cut inside cells and rows, a row too
    // short for a whole cell, and cells the length of the row.
    {"TileRowsByCell", [] { return TileRows(60, 20, 5); }, {}, {1 + 60 * 48, 1, 48}},
    {"TileRowsByCellInUnevenPieces",
     [] { return TileRows(60, 20, 13); },
     {1, 47, 999, 32768, 32769, 100000},
     {1 + 60 * 48, 1, 48}},
    {"TileRowsByCellOfAPieceOfAByte",
     [] { return TileRows(3, 2, 14); },
     std::vector<std::size_t>(500, 1),
     {1 + 3 * 48, 1, 48}},
    {"NarrowerThanACell", [] { return TileRows(1, 40, 15); }, {100}, {1 + 40, 1, 48}},
    {"CellsTheLengthOfTheRow", [] { return TileRows(1, 300, 16); }, {5000}, {48, 0, 48}},
    // Cells of identical rows, one at the farthest distance, some beyond.
    {"CellRowsAtTheWindowsEdge",
     [] {
       TBytes b = RandomBytes(3 * 32768 + 100, 17);
       for (std::size_t i = 32767; i + 48 < b.size(); i += 32767)
         std::copy(b.begin(), b.begin() + 48, b.begin() + static_cast<std::ptrdiff_t>(i));
       return b;
     },
     {40000},
     {32767, 0, 48}},
    // A repeat exactly 32768 bytes back, the farthest deflate reaches, and
    // one a byte farther, which must not be used.
    {"RepeatsAtTheWindowsEdge",
     [] {
       TBytes b = RandomBytes(32768 + 40, 6);
       const TBytes near(b.begin() + 40, b.begin() + 60), far(b.begin(), b.begin() + 20);
       b.insert(b.end(), near.begin(), near.end());  // 32768 back
       b.insert(b.end(), far.begin(), far.end());    // 32828 back
       return b;
     },
     {}},
    {"RepeatsAcrossPieces",
     [] {
       TBytes b = RandomBytes(5000, 7);
       for (int k = 0; k < 12; ++k) b.insert(b.end(), b.begin(), b.begin() + 5000);
       return b;
     },
     {4999, 5001, 12000, 3}},
    // Blocks of very uneven symbol counts: long codes, cut to 15 bits.
    {"SkewedSymbols",
     [] {
       std::mt19937 random(8);
       TBytes b;
       for (int i = 0; i < 400000; ++i) {
         const unsigned r = random();
         const int rarity = std::min(std::countr_zero(r | 1u << 31), 24);
         b.push_back(static_cast<std::uint8_t>(rarity * 10 + (r >> 29)));
       }
       return b;
     },
     {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DeflateRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const ::testing::TestParamInfo<TRoundTrip>& info) {
                           return std::string(info.param.Name);
                         });

TEST(Deflate, APieceGivesTheSameBytesWhateverTheDeflaterDidBefore) {
  // So that pieces may be compressed on any thread, in any order.
  const TBytes data = TileRows(50, 10, 9);
  const std::size_t history = data.size() / 3, size = data.size() / 2;
  TBytes fresh, used;
  compress::TDeflater first;
  first.CompressPiece(data.data() + history, size, history, false, fresh);
  compress::TDeflater deflater;
  const TBytes other = RandomBytes(100000, 10);
  TBytes scratch;
  deflater.CompressPiece(other.data() + 50000, 50000, 50000, true, scratch);
  deflater.CompressPiece(data.data() + history, size, history, false, used);
  EXPECT_EQ(used, fresh);
}

TEST(Deflate, PictureRowsShrinkAtLeastAsMuchAsZlibsFastestAndNoiseGrowsLittle) {
  const TBytes rows = TileRows(100, 40, 11);
  uLongf zlibSize = compressBound(static_cast<uLong>(rows.size()));
  TBytes zlibOut(zlibSize);
  ASSERT_EQ(compress2(zlibOut.data(), &zlibSize, rows.data(), static_cast<uLong>(rows.size()), 1),
            Z_OK);
  EXPECT_LE(Compress(rows, {}).size() + 6, zlibSize);  // zlib adds a header and checksum
  const TBytes noise = RandomBytes(300000, 12);
  EXPECT_LE(Compress(noise, {}).size(), noise.size() + noise.size() / 1000 + 16);
}

TEST(HuffmanCodeLengths, AreWithinTheLimitCompleteAndLongerForRarerSymbols) {
  auto fibonacci = [](int n) {
    std::vector<std::uint32_t> f(static_cast<std::size_t>(n));
    std::uint32_t a = 1, b = 1;
    for (auto& x : f) x = std::exchange(a, std::exchange(b, a + b));
    return f;
  };
  std::vector<std::uint32_t> sparse(286, 0);
  sparse[3] = 1000000, sparse[200] = 1, sparse[285] = 2;
  const struct {
    const char* Name;
    std::vector<std::uint32_t> Freq;
    int Limit;
  } cases[] = {
      {"FibonacciLiterals", fibonacci(30), 15},
      {"FibonacciCodeLengths", fibonacci(19), 7},
      {"Sparse", sparse, 15},
      {"Even", std::vector<std::uint32_t>(286, 5), 15},
      {"OneSymbol", {0, 0, 9}, 7},
      {"OneSymbolFirst", {9, 0, 0}, 7},
      {"NoSymbol", {0, 0, 0}, 15},
  };
  for (const auto& c : cases) {
    const auto lengths = compress::HuffmanCodeLengths(c.Freq, c.Limit);
    std::uint64_t units = 0;  // the Kraft sum, in units of 2^-limit
    for (std::size_t s = 0; s < lengths.size(); ++s) {
      EXPECT_LE(lengths[s], c.Limit) << c.Name;
      if (s < c.Freq.size() && c.Freq[s]) {
        EXPECT_GT(lengths[s], 0) << c.Name << " " << s;
      }
      if (lengths[s]) units += std::uint64_t{1} << (c.Limit - lengths[s]);
      for (std::size_t t = 0; t < c.Freq.size(); ++t) {
        if (s < c.Freq.size() && c.Freq[s] && c.Freq[t] > c.Freq[s]) {
          EXPECT_LE(lengths[t], lengths[s]) << c.Name << " " << s << " " << t;
        }
      }
    }
    EXPECT_EQ(units, std::uint64_t{1} << c.Limit) << c.Name << ": not a complete code";
  }
}

TEST(Checksums, AgreeWithZlibAndCombine) {
  const TBytes data = RandomBytes(100000, 13);
  for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{5552},
                              std::size_t{5553}, std::size_t{100000}}) {
    EXPECT_EQ(compress::Adler32(1, data.data(), n), adler32(1, data.data(), static_cast<uInt>(n)));
    EXPECT_EQ(compress::Crc32(data.data(), n), crc32(0, data.data(), static_cast<uInt>(n)));
  }
  // Around where the CRC is folded 64 and 16 bytes at a time (from 256
  // bytes, on processors that can), from starts that are not aligned: a
  // wrong folding constant or a block too many or too few shows in one.
  for (const std::size_t start : {std::size_t{0}, std::size_t{1}, std::size_t{7}})
    for (const std::size_t n :
         {std::size_t{255}, std::size_t{256}, std::size_t{257}, std::size_t{271}, std::size_t{272},
          std::size_t{303}, std::size_t{320}, std::size_t{335}, std::size_t{4096}})
      EXPECT_EQ(compress::Crc32(data.data() + start, n),
                crc32(0, data.data() + start, static_cast<uInt>(n)))
          << start << " " << n;
  // All bytes 255: the sums reach their largest before they are reduced.
  const TBytes full(70000, 255);
  EXPECT_EQ(compress::Adler32(1, full.data(), full.size()),
            adler32(1, full.data(), static_cast<uInt>(full.size())));
  // Taken in runs of any length from any start, as rows are added to it.
  for (const std::size_t run :
       {std::size_t{1}, std::size_t{15}, std::size_t{17}, std::size_t{5551}, std::size_t{9601}}) {
    std::uint32_t adler = 1, crc = compress::kCrc32Start;
    for (std::size_t at = 0; at < data.size(); at += run) {
      adler = compress::Adler32(adler, data.data() + at, std::min(run, data.size() - at));
      crc = compress::Crc32Update(crc, data.data() + at, std::min(run, data.size() - at));
    }
    EXPECT_EQ(adler, adler32(1, data.data(), static_cast<uInt>(data.size()))) << run;
    EXPECT_EQ(compress::Crc32Final(crc), crc32(0, data.data(), static_cast<uInt>(data.size())))
        << run;
  }
  for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{65521},
                                std::size_t{70000}, std::size_t{99999}}) {
    const std::uint32_t first = compress::Adler32(1, data.data(), cut);
    const std::uint32_t second = compress::Adler32(1, data.data() + cut, data.size() - cut);
    EXPECT_EQ(compress::CombineAdler32(first, second, data.size() - cut),
              compress::Adler32(1, data.data(), data.size()))
        << cut;
  }
}

}  // namespace
