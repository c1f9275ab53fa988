// Copies of 64 KB whose bytes go `apart` bytes further into a page than they
// come from: std::memcpy against base::CopyBytes, side by side. On the
// processors that CopyBytes steps around (see base/rtl/copy_bytes.h), the
// string move that memcpy uses for such a copy takes ten times as long at 1
// to 31 bytes apart as at 0 or 32.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/rtl/copy_bytes.h"

namespace {

constexpr std::size_t kBytes = 64 * 1024;

// Two blocks, each starting on a page, the target then moved on by apart.
struct TBlocks {
  std::vector<std::uint8_t> From, To;
  std::uint8_t* Source;
  std::uint8_t* Target;
  explicit TBlocks(std::size_t apart)
      : From(kBytes + base::kPageBytes, 1), To(kBytes + 2 * base::kPageBytes, 2) {
    Source = base::PlacedInPage(From.data(), 0);
    Target = base::PlacedInPage(To.data(), apart);
  }
};

template <void (*kCopy)(void*, const void*, std::size_t)>
void Copy(benchmark::State& state) {
  TBlocks b(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    kCopy(b.Target, b.Source, kBytes);
    benchmark::DoNotOptimize(b.Target);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

void LibraryCopy(void* to, const void* from, std::size_t n) {
  std::memcpy(to, from, n);
}

BENCHMARK(Copy<LibraryCopy>)
    ->Name("BM_CopyPlace_Memcpy")
    ->Arg(0)
    ->Arg(8)
    ->Arg(24)
    ->Arg(32)
    ->Arg(64);
BENCHMARK(Copy<base::CopyBytes>)
    ->Name("BM_CopyPlace_CopyBytes")
    ->Arg(0)
    ->Arg(8)
    ->Arg(24)
    ->Arg(32)
    ->Arg(64);

}  // namespace
