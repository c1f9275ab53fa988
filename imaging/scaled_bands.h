#pragma once

#include <cstdint>
#include <vector>

#include "imaging/band_source.h"

namespace imaging {

// A picture of cells drawn at sourceCell pixels a cell, handed out at
// targetCell pixels a cell, band by band as the source's bands come: the
// source is never held whole, and neither is the result.
//
// - Smaller (targetCell < sourceCell): exact area weights. Along each axis
//   output pixel i covers source pixels [sourceCell * i / targetCell,
//   sourceCell * (i + 1) / targetCell); source pixel j counts with the
//   overlap of [sourceCell * i, sourceCell * i + sourceCell) with
//   [targetCell * j, targetCell * j + targetCell), a whole number. The
//   weights of one output pixel sum to sourceCell squared, and each channel
//   is (sum of weight x value + half of that) / that, rounded down: the area
//   mean, rounded half up.
// - Larger or the same: nearest pixels, so that pixel art stays sharp.
//   Output pixel i shows source pixel floor(sourceCell * i / targetCell).
//
// The source's width and height are whole cells; a picture is made smaller
// only from cells of at most 16 pixels.
class TScaledBands : public TBandSource {
 public:
  TScaledBands(const TBandSource& source, int sourceCell, int targetCell);

  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  void BandsFromBottom(const TBandsSink& sink) const override;
  void BandsFromTop(const TBandsSink& sink) const override;

  // Output rows handed on at once, about a megabyte of them.
  int RowsPerBand() const;

 private:
  struct TTap {
    std::uint32_t SourceByte;  // of the source pixel's blue byte in its row
    std::uint32_t Weight;
  };
  class TPass;

  void Scale(bool fromTop, const TBandsSink& sink) const;

  const TBandSource& FSource;
  int FSourceCell, FTargetCell;
  int FWidth, FHeight;
  // Smaller: output pixel x's taps are FTaps[FTapFirst[x] ... FTapFirst[x + 1] - 1].
  std::vector<std::uint32_t> FTapFirst;
  std::vector<TTap> FTaps;
  // Larger: the source byte each output pixel shows, and the first output
  // pixel that shows the row's last source pixel.
  std::vector<std::uint32_t> FSourceByte;
  std::size_t FWideFirst = 0;
};

}  // namespace imaging
