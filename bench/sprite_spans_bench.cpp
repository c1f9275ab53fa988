// Drawing the tree sprites' stretches, as the tree pass of a large picture
// does band by band: the raster routine against a plain loop that moves each
// stretch with std::memmove, side by side. Their ratio is what the routine's
// own byte mover gains.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/formats/xpm.h"
#include "imaging/raster.h"

namespace {

namespace fs = std::filesystem;

struct TSprite {
  std::unique_ptr<imaging::TBitmap> Image;
  imaging::TSpriteSpans Spans;  // without black, the tree pass's key
};

// The 259 tree sprites of the source tree.
const std::vector<TSprite>& Sprites() {
  static const std::vector<TSprite> sprites = [] {
    std::vector<TSprite> result;
    for (int i = 0; i < 259; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "%03d.xpm", i);
      std::ifstream in(fs::path(KELVANE_SOURCE_DIR) / "assets" / "trees" / name, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      TSprite s{std::make_unique<imaging::TBitmap>(), {}};
      imaging::LoadXpm(text.str(), *s.Image);
      s.Spans = imaging::SpansWithoutKey(s.Image->View(), s.Image->Width(), s.Image->OpaqueRuns(),
                                         imaging::clBlack);
      result.push_back(std::move(s));
    }
    return result;
  }();
  return sprites;
}

// A band as wide as the largest picture, tall enough for every sprite.
constexpr int kWidth = 3504, kRows = 64;
constexpr std::size_t kRowSize = 3 * kWidth;

// Each sprite at one place a cell along the band, whole.
template <class TDraw>
void DrawAll(benchmark::State& state, TDraw&& draw) {
  std::vector<std::uint8_t> band(kRowSize * kRows);
  const imaging::TRowWindow window{band.data(), kRowSize, 0, kRows};
  std::size_t bytes = 0;
  for (const TSprite& s : Sprites())
    for (const auto& span : s.Spans.Spans) bytes += span.Bytes;
  for (auto _ : state) {
    for (int x = 0; x + 64 <= kWidth; x += 16 * 23)
      for (const TSprite& s : Sprites()) draw(window, s, x);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes) * ((kWidth - 64) / (16 * 23) + 1));
}

void BM_SpriteSpans_RasterRoutine(benchmark::State& state) {
  DrawAll(state, [](const imaging::TRowWindow& window, const TSprite& s, int x) {
    const imaging::TRect area{x, 0, x + s.Image->Width(), s.Image->Height()};
    imaging::DrawSpriteSpans(window, area, s.Image->View(), s.Spans, 0, 0);
  });
}
BENCHMARK(BM_SpriteSpans_RasterRoutine);

void BM_SpriteSpans_Memmove(benchmark::State& state) {
  DrawAll(state, [](const imaging::TRowWindow& window, const TSprite& s, int x) {
    const imaging::TPixelView view = s.Image->View();
    for (int r = 0; r < view.Height; ++r) {
      const std::uint8_t* from = view.Row(r);
      std::uint8_t* to = window.Row(r) + 3 * static_cast<std::size_t>(x);
      for (std::uint32_t i = s.Spans.RowFirst[static_cast<std::size_t>(r)];
           i < s.Spans.RowFirst[static_cast<std::size_t>(r) + 1]; ++i)
        std::memmove(to + s.Spans.Spans[i].Offset, from + s.Spans.Spans[i].Offset,
                     s.Spans.Spans[i].Bytes);
    }
  });
}
BENCHMARK(BM_SpriteSpans_Memmove);

}  // namespace
