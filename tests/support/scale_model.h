#pragma once

#include <algorithm>
#include <cstdint>

#include "support/bmp_reader.h"

// The picture at another size worked out pixel by pixel from the picture as
// drawn, straight from the rule and in two dimensions at once: nothing of
// the banded, separable way the programs do it.
namespace testing_support {

// The length that [a, a + n) and [b, b + m) share.
inline std::int64_t Shared(std::int64_t a, std::int64_t n, std::int64_t b, std::int64_t m) {
  return std::max<std::int64_t>(0, std::min(a + n, b + m) - std::max(a, b));
}

// drawn holds cells of drawnCell pixels; the result has cells of cell.
inline TPicture ScaledModel(const TPicture& drawn, int drawnCell, int cell) {
  const std::int64_t s = drawnCell, t = cell;
  TPicture out;
  out.Valid = drawn.Valid;
  out.Width = static_cast<int>(drawn.Width / s * t);
  out.Height = static_cast<int>(drawn.Height / s * t);
  out.Pixels.resize(static_cast<std::size_t>(out.Width) * static_cast<std::size_t>(out.Height));
  for (std::int64_t y = 0; y < out.Height; ++y) {
    for (std::int64_t x = 0; x < out.Width; ++x) {
      std::uint32_t& pixel = out.Pixels[static_cast<std::size_t>(y * out.Width + x)];
      if (t >= s) {
        // Nearest: output pixel i shows drawn pixel floor(s i / t).
        pixel = drawn.At(static_cast<int>(s * x / t), static_cast<int>(s * y / t));
        continue;
      }
      // Output pixel (x, y) spans [s x, s x + s) by [s y, s y + s); drawn
      // pixel (i, j) spans [t i, t i + t) by [t j, t j + t). Every drawn
      // pixel is weighed, those that share nothing with weight 0.
      std::int64_t sum[3] = {0, 0, 0};
      for (std::int64_t j = 0; j < drawn.Height; ++j) {
        const std::int64_t wy = Shared(s * y, s, t * j, t);
        if (wy == 0) continue;
        for (std::int64_t i = 0; i < drawn.Width; ++i) {
          const std::int64_t w = wy * Shared(s * x, s, t * i, t);
          const std::uint32_t v = drawn.At(static_cast<int>(i), static_cast<int>(j));
          sum[0] += w * (v >> 16 & 0xFF);
          sum[1] += w * (v >> 8 & 0xFF);
          sum[2] += w * (v & 0xFF);
        }
      }
      const std::int64_t area = s * s;
      pixel = 0;
      for (const std::int64_t c : sum)
        pixel = pixel << 8 | static_cast<std::uint32_t>((c + area / 2) / area);
    }
  }
  return out;
}

}  // namespace testing_support
