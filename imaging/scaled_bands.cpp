#include "imaging/scaled_bands.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <optional>
#include <stdexcept>

#include "base/memory/arena.h"
#include "base/process/worker_thread.h"
#include "base/rtl/bytes.h"
#include "base/rtl/copy_bytes.h"
#include "imaging/file_place.h"

namespace imaging {
namespace {

constexpr std::size_t kBandBytes = std::size_t{1} << 20;

}  // namespace

TScaledBands::TScaledBands(const TBandSource& source, int sourceCell, int targetCell)
    : FSource(source), FSourceCell(sourceCell), FTargetCell(targetCell) {
  if (sourceCell < 1 || targetCell < 1) throw std::invalid_argument("a cell of no pixels");
  // The column sums of a smaller picture are kept in 16 bits.
  if (targetCell < sourceCell && sourceCell > 16)
    throw std::invalid_argument("cells of more than 16 pixels are not made smaller");
  const auto scaled = [&](int pixels) {
    return static_cast<int>(static_cast<std::int64_t>(pixels / sourceCell) * targetCell);
  };
  FWidth = scaled(source.Width());
  FHeight = scaled(source.Height());
  const std::int64_t s = sourceCell, t = targetCell;
  if (targetCell < sourceCell) {
    // The taps of output pixel x: the source pixels j whose span [t j, t j + t)
    // meets [s x, s x + s), each weighted by the length they share.
    FTapFirst.reserve(static_cast<std::size_t>(FWidth) + 1);
    for (std::int64_t x = 0; x < FWidth; ++x) {
      FTapFirst.push_back(static_cast<std::uint32_t>(FTaps.size()));
      for (std::int64_t j = s * x / t; t * j < s * x + s; ++j) {
        const std::int64_t w = std::min(s * x + s, t * j + t) - std::max(s * x, t * j);
        FTaps.push_back({static_cast<std::uint32_t>(3 * j), static_cast<std::uint32_t>(w)});
      }
    }
    FTapFirst.push_back(static_cast<std::uint32_t>(FTaps.size()));
  } else if (targetCell > sourceCell) {
    FSourceByte.reserve(static_cast<std::size_t>(FWidth));
    const std::int64_t last = source.Width() / sourceCell * sourceCell - 1;
    for (std::int64_t x = 0; x < FWidth; ++x) {
      const std::int64_t j = s * x / t;
      if (j < last) FWideFirst = static_cast<std::size_t>(x) + 1;
      FSourceByte.push_back(static_cast<std::uint32_t>(3 * j));
    }
  }
}

int TScaledBands::RowsPerBand() const {
  const std::size_t rowSize = std::max<std::size_t>(RowSize(), 1);
  return static_cast<int>(std::clamp<std::size_t>(kBandBytes / rowSize, 2, 1024));
}

// One pass over the source's bands, in one direction, and what it keeps
// between rows: the output band being filled and, when scaling down, the
// sums of the output rows under way.
class TScaledBands::TPass {
 public:
  TPass(const TScaledBands& scale, bool fromTop, const TBandsSink& sink)
      : FScale(scale),
        FFromTop(fromTop),
        FSink(sink),
        FRowSize(scale.RowSize()),
        FPixelBytes(3 * static_cast<std::size_t>(scale.FWidth)),
        FCapacity(scale.RowsPerBand()),
        FBandBytes(FRowSize * static_cast<std::size_t>(FCapacity)) {
    PlaceBand();
    if (scale.FTargetCell < scale.FSourceCell) {
      FSourceBytes = 3 * static_cast<std::size_t>(scale.FSource.Width());
      for (auto& sums : FSums) sums.resize(FSourceBytes);
      FPairs.resize(FSourceBytes);
      const std::uint32_t area = static_cast<std::uint32_t>(scale.FSourceCell) *
                                 static_cast<std::uint32_t>(scale.FSourceCell);
      FHalf = area / 2;
      FArea = area;
    }
  }

  // Source row j, counted from the top.
  void Row(const std::uint8_t* source, std::int64_t j) {
    if (FScale.FTargetCell < FScale.FSourceCell)
      Down(source, j);
    else
      Up(source, j);
  }

  void Finish() {
    Flush();
    WaitHanded();
  }

 private:
  // Where the next output row of the band goes: the band's rows lie bottom
  // row first, so from the top they fill it from its end.
  std::uint8_t* NextRow() {
    const std::size_t slot = FFromTop ? static_cast<std::size_t>(FCapacity - 1 - FCount)
                                      : static_cast<std::size_t>(FCount);
    std::uint8_t* const row = FBand + slot * FRowSize;
    // The band moves from one to the next: its padding is written each time.
    std::memset(row + FPixelBytes, 0, FRowSize - FPixelBytes);
    return row;
  }
  void Commit() {
    if (++FCount == FCapacity) Flush();
  }
  // Hands the band on. A band from the bottom with more to come goes to a
  // thread of its own, which writes it to the file while the next band is
  // made in the other buffer: making the bands of a large picture then
  // hides behind writing them. The last band is handed on here, once the
  // others are out, so that every byte is out when the pass ends.
  void Flush() {
    if (FCount == 0) return;
    const TPixelView rows{
        FBand + (FFromTop ? static_cast<std::size_t>(FCapacity - FCount) * FRowSize : 0), FRowSize,
        FCount};
    FRowsOut += FCount;
    if (!FFromTop && FRowsOut < FScale.FHeight) {
      if (!FWriter) FWriter.emplace();
      FBuffers[FCurrent].Handed = FWriter->Post([this, rows] { FSink(rows); });
      FCurrent ^= 1;
      // Its last band must be out before the buffer is filled again; a
      // failed write raises here.
      if (FBuffers[FCurrent].Handed.valid()) FBuffers[FCurrent].Handed.get();
    } else {
      WaitHanded();
      FSink(rows);
    }
    FOffset += static_cast<std::uint64_t>(FCount) * FRowSize;
    FCount = 0;
    PlaceBand();
  }
  void WaitHanded() {
    for (TBuffer& b : FBuffers)
      if (b.Handed.valid()) b.Handed.get();
  }
  // Rows from the bottom go to a BMP file: each band is placed in memory as
  // it lies in the file's pages (see FilePlace). A buffer is taken when it
  // is first filled.
  void PlaceBand() {
    TBuffer& b = FBuffers[FCurrent];
    if (!b.Memory)
      b.Memory.reset(static_cast<std::uint8_t*>(
          FMemory.Allocate(FBandBytes + kFilePageBytes, kFilePageBytes)));
    FBand = b.Memory.get() + (FFromTop ? 0 : FilePlace(FOffset));
  }

  // Larger: the output rows that show source row j are those y with
  // floor(s y / t) = j; the row is made once and copied to the others.
  void Up(const std::uint8_t* source, std::int64_t j) {
    const std::int64_t s = FScale.FSourceCell, t = FScale.FTargetCell;
    const std::int64_t first = (t * j + s - 1) / s;
    const std::int64_t end = std::min<std::int64_t>(FScale.FHeight, (t * (j + 1) + s - 1) / s);
    if (end <= first) return;
    std::uint8_t* const made = NextRow();
    if (s == t) {
      base::CopyBytes(made, source, FPixelBytes);
    } else {
      // Four bytes moved at once, the fourth overwritten by the next pixel;
      // the pixels that show the row's last source pixel are moved by the
      // byte, so that nothing is read past the source row or written past
      // the output row.
      const std::uint32_t* from = FScale.FSourceByte.data();
      std::uint8_t* to = made;
      const std::size_t fast = FScale.FWideFirst, width = FScale.FSourceByte.size();
      std::size_t x = 0;
      if (FScale.FTargetCell % FScale.FSourceCell == 0) {
        // A whole number of output pixels a source pixel: each is read once.
        const std::size_t times = static_cast<std::size_t>(FScale.FTargetCell / FScale.FSourceCell);
        const std::size_t pixels = fast / times;
        if (times == 4)
          Quadruple(source, pixels, to);
        else if (times == 2)
          Double(source, pixels, to);
        else
          for (std::size_t j = 0; j < pixels; ++j) {
            std::uint32_t v;
            std::memcpy(&v, source + 3 * j, 4);
            for (std::size_t k = 0; k < times; ++k, to += 3) std::memcpy(to, &v, 4);
          }
        to = made + 3 * pixels * times;
        x = pixels * times;
      }
      for (; x < fast; ++x, to += 3) std::memcpy(to, source + from[x], 4);
      for (; x < width; ++x, to += 3) {
        const std::uint8_t* p = source + from[x];
        to[0] = p[0];
        to[1] = p[1];
        to[2] = p[2];
      }
    }
    Commit();
    const std::uint8_t* last = made;
    for (std::int64_t y = first + 1; y < end; ++y) {
      std::uint8_t* const copy = NextRow();
      // The row just made is still there after a flush, in the buffer
      // handed on.
      base::CopyBytes(copy, last, FPixelBytes);
      last = copy;
      Commit();
    }
  }

  // Each of the first pixels source pixels four times over (16 pixels a cell
  // to 64, the size asked for most above 16), in one store of eight bytes
  // and one of four a pixel: the bytes of pixel p = (b, g, r), repeated, are
  // b g r b g r b g | r b g r, exactly its 12. Read and written as numbers
  // in the file's byte order, so that the result is the same whatever the
  // machine's.
  static void Quadruple(const std::uint8_t* source, std::size_t pixels, std::uint8_t* to) {
    for (std::size_t j = 0; j < pixels; ++j, source += 3, to += 12) {
      const std::uint64_t p = base::GetLE(source, 3);
      base::PutLE(to, p | p << 24 | p << 48, 8);
      base::PutLE(to + 8, (p >> 16 | p << 8) & 0xFFFFFFFFu, 4);
    }
  }
  // Twice over, in one store of eight bytes a pixel: b g r b g r and two
  // bytes that the next pixel overwrites, or after the last one the pixels
  // that show the row's last source pixel.
  static void Double(const std::uint8_t* source, std::size_t pixels, std::uint8_t* to) {
    for (std::size_t j = 0; j < pixels; ++j, source += 3, to += 6) {
      const std::uint64_t p = base::GetLE(source, 3);
      base::PutLE(to, p | p << 24, 8);
    }
  }

  // Smaller: source row j adds, weighted, to the column sums of the one or
  // two output rows r whose span [s r, s r + s) meets [t j, t j + t); once
  // the last of row r's source rows in this direction is in, its sums are
  // weighted along the row into its pixels. Adding whole rows first keeps
  // the inner loop plain, so that it runs many bytes at a time, and the
  // taps along the row are taken once an output row instead of once a
  // source row.
  void Down(const std::uint8_t* source, std::int64_t j) {
    const std::int64_t s = FScale.FSourceCell, t = FScale.FTargetCell;
    const std::int64_t lastRow = FScale.FHeight - 1;
    for (std::int64_t r = t * j / s; r <= std::min(lastRow, (t * j + t - 1) / s); ++r) {
      const auto w =
          static_cast<std::uint16_t>(std::min(s * r + s, t * j + t) - std::max(s * r, t * j));
      const std::int64_t top = s * r / t, bottom = (s * (r + 1) - 1) / t;
      std::uint16_t* const into = FSums[static_cast<std::size_t>(r & 1)].data();
      const std::size_t n = FSourceBytes;
      if (j == (FFromTop ? top : bottom)) {
        for (std::size_t i = 0; i < n; ++i) into[i] = static_cast<std::uint16_t>(w * source[i]);
      } else {
        for (std::size_t i = 0; i < n; ++i)
          into[i] = static_cast<std::uint16_t>(into[i] + w * source[i]);
      }
      if (j == (FFromTop ? bottom : top)) {
        AlongTheRow(into, NextRow());
        Commit();
      }
    }
  }

  // Column sums of one output row into its pixels: each channel the sum of
  // its taps' weight x column sum, over the area, rounded half up.
  void AlongTheRow(const std::uint16_t* sums, std::uint8_t* out) {
    const int s = FScale.FSourceCell, t = FScale.FTargetCell;
    if (s == 16 && t == 8) return Halve(sums, out);
    if (s == 16 && t == 4) return Even<4>(sums, out);
    if (s == 16 && t == 2) return Even<8>(sums, out);
    if (s == 16 && t == 1) return Even<16>(sums, out);
    const std::uint32_t* tapFirst = FScale.FTapFirst.data();
    const TTap* taps = FScale.FTaps.data();
    const std::size_t width = static_cast<std::size_t>(FScale.FWidth);
    for (std::size_t x = 0; x < width; ++x, out += 3) {
      std::uint32_t b = FHalf, g = FHalf, r = FHalf;
      for (std::uint32_t k = tapFirst[x]; k < tapFirst[x + 1]; ++k) {
        const std::uint16_t* p = sums + taps[k].SourceByte;
        const std::uint32_t w = taps[k].Weight;
        b += w * p[0];
        g += w * p[1];
        r += w * p[2];
      }
      out[0] = static_cast<std::uint8_t>(b / FArea);
      out[1] = static_cast<std::uint8_t>(g / FArea);
      out[2] = static_cast<std::uint8_t>(r / FArea);
    }
  }

  // 16 pixels a cell down to 8, the size asked for most: each output byte
  // is the mean of two column sums of weight 8, (8 (a + b) + 128) / 256,
  // which is (a + b + 16) / 32. Taken first for every source byte, in one
  // plain pass that runs many bytes at a time, then every other pixel of
  // them picked: a --tilesize 8 run takes about a quarter less CPU time
  // than adding by pixel.
  void Halve(const std::uint16_t* sums, std::uint8_t* out) {
    const std::size_t n = FSourceBytes - 3;
    std::uint8_t* const pairs = FPairs.data();
    for (std::size_t i = 0; i < n; ++i)
      pairs[i] = static_cast<std::uint8_t>((sums[i] + sums[i + 3] + 16) >> 5);
    const std::size_t width = static_cast<std::size_t>(FScale.FWidth);
    // Four bytes at a time, the fourth overwritten by the next pixel; the
    // last pixel by its three, so that the row's padding stays zero.
    for (std::size_t x = 0; x + 1 < width; ++x) std::memcpy(out + 3 * x, pairs + 6 * x, 4);
    std::memcpy(out + 3 * (width - 1), pairs + 6 * (width - 1), 3);
  }

  // 16 pixels a cell down to 16 / K: K whole source pixels an output pixel,
  // each of weight 16 / K.
  template <int K>
  void Even(const std::uint16_t* sums, std::uint8_t* out) const {
    constexpr std::uint32_t kWeight = 16 / K;
    const std::size_t bytes = FPixelBytes;
    for (std::size_t i = 0; i < bytes; i += 3, sums += 3 * K) {
      std::uint32_t c[3] = {0, 0, 0};
      for (int k = 0; k < K; ++k)
        for (int ch = 0; ch < 3; ++ch) c[ch] += sums[3 * k + ch];
      for (int ch = 0; ch < 3; ++ch)
        out[i + static_cast<std::size_t>(ch)] =
            static_cast<std::uint8_t>((c[ch] * kWeight + 128) >> 8);
    }
  }

  const TScaledBands& FScale;
  bool FFromTop;
  const TBandsSink& FSink;
  std::size_t FRowSize;
  std::size_t FPixelBytes;
  int FCapacity;
  int FCount = 0;
  std::size_t FBandBytes;
  // The output band, FBandBytes from FBand, which lies up to a page past
  // the start of its buffer's Memory, on a page boundary. Not zeroed: every
  // byte of a row, padding included, is written before it goes out.
  base::TArena FMemory;
  struct TBuffer {
    base::TArenaPtr<std::uint8_t[]> Memory;
    std::future<void> Handed;  // its band on the writer, until written
  };
  TBuffer FBuffers[2];
  int FCurrent = 0;
  std::uint8_t* FBand = nullptr;
  int FRowsOut = 0;
  // Where in the file the band goes, after the headers of a BMP file.
  std::uint64_t FOffset = kBmpPixelOffset;
  std::size_t FSourceBytes = 0;
  // The column sums of the output rows r under way, by r's parity: at most
  // 16 x 255 each.
  std::vector<std::uint16_t> FSums[2];
  // Halve's means of neighbouring column sums, one a source byte.
  std::vector<std::uint8_t> FPairs;
  std::uint32_t FHalf = 0, FArea = 1;
  // Last: leaving early waits for the band being written before the
  // buffers go.
  std::optional<base::TWorkerThread> FWriter;
};

void TScaledBands::Scale(bool fromTop, const TBandsSink& sink) const {
  if (FWidth == 0 || FHeight == 0) return;
  TPass pass(*this, fromTop, sink);
  std::int64_t next = fromTop ? 0 : FSource.Height() - 1;  // the source row that comes next
  const auto band = [&](const TPixelView& rows) {
    if (fromTop) {
      for (int y = 0; y < rows.Height; ++y) pass.Row(rows.Row(y), next++);
    } else {
      for (int y = rows.Height - 1; y >= 0; --y) pass.Row(rows.Row(y), next--);
    }
  };
  if (fromTop)
    FSource.BandsFromTop(band);
  else
    FSource.BandsFromBottom(band);
  pass.Finish();
}

void TScaledBands::BandsFromBottom(const TBandsSink& sink) const {
  if (FSourceCell == FTargetCell) return FSource.BandsFromBottom(sink);
  Scale(false, sink);
}

void TScaledBands::BandsFromTop(const TBandsSink& sink) const {
  if (FSourceCell == FTargetCell) return FSource.BandsFromTop(sink);
  Scale(true, sink);
}

}  // namespace imaging
