#include "imaging/scaled_bands.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace imaging {
namespace {

constexpr std::size_t kBandBytes = std::size_t{1} << 20;

}  // namespace

TScaledBands::TScaledBands(const TBandSource& source, int sourceCell, int targetCell)
    : FSource(source), FSourceCell(sourceCell), FTargetCell(targetCell) {
  if (sourceCell < 1 || targetCell < 1) throw std::invalid_argument("a cell of no pixels");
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
    for (std::int64_t x = 0; x < FWidth; ++x)
      FSourceByte.push_back(static_cast<std::uint32_t>(3 * (s * x / t)));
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
        FBand(FRowSize * static_cast<std::size_t>(FCapacity), 0) {
    if (scale.FTargetCell < scale.FSourceCell) {
      FRowSums.resize(FPixelBytes);
      for (auto& sums : FSums) sums.resize(FPixelBytes);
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

  void Finish() { Flush(); }

 private:
  // Where the next output row of the band goes: the band's rows lie bottom
  // row first, so from the top they fill it from its end.
  std::uint8_t* NextRow() {
    const std::size_t slot = FFromTop ? static_cast<std::size_t>(FCapacity - 1 - FCount)
                                      : static_cast<std::size_t>(FCount);
    return FBand.data() + slot * FRowSize;
  }
  void Commit() {
    if (++FCount == FCapacity) Flush();
  }
  void Flush() {
    if (FCount == 0) return;
    const std::uint8_t* data =
        FBand.data() + (FFromTop ? static_cast<std::size_t>(FCapacity - FCount) * FRowSize : 0);
    FSink({data, FRowSize, FCount});
    FCount = 0;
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
      std::memcpy(made, source, FPixelBytes);
    } else {
      const std::uint32_t* from = FScale.FSourceByte.data();
      std::uint8_t* to = made;
      for (std::size_t x = 0; x < FScale.FSourceByte.size(); ++x, to += 3) {
        const std::uint8_t* p = source + from[x];
        to[0] = p[0];
        to[1] = p[1];
        to[2] = p[2];
      }
    }
    Commit();
    for (std::int64_t y = first + 1; y < end; ++y) {
      std::uint8_t* const copy = NextRow();
      // A band of two rows or more: the row just made is still there after
      // a flush, and never the slot taken next.
      std::memcpy(copy, made, FPixelBytes);
      Commit();
    }
  }

  // Smaller: source row j, weighted along the row, adds to the one or two
  // output rows r whose span [s r, s r + s) meets [t j, t j + t); row r is
  // ready once the last of its source rows in this direction is in.
  void Down(const std::uint8_t* source, std::int64_t j) {
    const std::int64_t s = FScale.FSourceCell, t = FScale.FTargetCell;
    const std::uint32_t* tapFirst = FScale.FTapFirst.data();
    const TTap* taps = FScale.FTaps.data();
    std::uint32_t* sums = FRowSums.data();
    const std::size_t width = static_cast<std::size_t>(FScale.FWidth);
    for (std::size_t x = 0; x < width; ++x) {
      std::uint32_t b = 0, g = 0, r = 0;
      for (std::uint32_t k = tapFirst[x]; k < tapFirst[x + 1]; ++k) {
        const std::uint8_t* p = source + taps[k].SourceByte;
        const std::uint32_t w = taps[k].Weight;
        b += w * p[0];
        g += w * p[1];
        r += w * p[2];
      }
      sums[3 * x] = b;
      sums[3 * x + 1] = g;
      sums[3 * x + 2] = r;
    }
    const std::int64_t lastRow = FScale.FHeight - 1;
    for (std::int64_t r = t * j / s; r <= std::min(lastRow, (t * j + t - 1) / s); ++r) {
      const auto w =
          static_cast<std::uint32_t>(std::min(s * r + s, t * j + t) - std::max(s * r, t * j));
      const std::int64_t top = s * r / t, bottom = (s * (r + 1) - 1) / t;
      std::uint32_t* const into = FSums[static_cast<std::size_t>(r & 1)].data();
      if (j == (FFromTop ? top : bottom)) {
        for (std::size_t i = 0; i < FPixelBytes; ++i) into[i] = w * sums[i];
      } else {
        for (std::size_t i = 0; i < FPixelBytes; ++i) into[i] += w * sums[i];
      }
      if (j == (FFromTop ? bottom : top)) {
        std::uint8_t* const out = NextRow();
        if (FArea == 256) {
          for (std::size_t i = 0; i < FPixelBytes; ++i)
            out[i] = static_cast<std::uint8_t>((into[i] + 128) >> 8);
        } else {
          for (std::size_t i = 0; i < FPixelBytes; ++i)
            out[i] = static_cast<std::uint8_t>((into[i] + FHalf) / FArea);
        }
        Commit();
      }
    }
  }

  const TScaledBands& FScale;
  bool FFromTop;
  const TBandsSink& FSink;
  std::size_t FRowSize;
  std::size_t FPixelBytes;
  int FCapacity;
  int FCount = 0;
  // The output band; the padding of its rows is never written and stays zero.
  std::vector<std::uint8_t> FBand;
  std::vector<std::uint32_t> FRowSums;  // the source row, weighted along it
  std::vector<std::uint32_t> FSums[2];  // output rows r under way, by r's parity
  std::uint32_t FHalf = 0, FArea = 1;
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
