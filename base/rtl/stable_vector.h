#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace base {

// A sequence whose elements never move once made, as a deque keeps them,
// for elements that cannot move (an atomic among their members). They live
// in chunks that double in size, the first as large as Reserve asks: a list
// whose length is known beforehand takes one allocation, where a deque takes
// one for every few hundred bytes. T must be default-constructible.
template <typename T>
class TStableVector {
 public:
  std::size_t size() const noexcept { return FSize; }
  bool empty() const noexcept { return FSize == 0; }

  T& operator[](std::size_t i) noexcept {
    const auto [chunk, at] = Locate(i);
    return FChunks[chunk][at];
  }
  const T& operator[](std::size_t i) const noexcept {
    const auto [chunk, at] = Locate(i);
    return FChunks[chunk][at];
  }

  // Room for count elements in the first chunk; only while empty.
  void Reserve(std::size_t count) {
    if (FChunks.empty() && count > 0) FFirst = count;
  }

  // A new last element, default-constructed.
  T& emplace_back() {
    const auto [chunk, at] = Locate(FSize);
    if (chunk == FChunks.size()) FChunks.push_back(std::make_unique<T[]>(FFirst << chunk));
    ++FSize;
    return FChunks[chunk][at];
  }

  // Count new last elements, default-constructed: a chunk at a time.
  void AppendDefault(std::size_t count) {
    while (count > 0) {
      const auto [chunk, at] = Locate(FSize);
      if (chunk == FChunks.size()) FChunks.push_back(std::make_unique<T[]>(FFirst << chunk));
      const std::size_t taken = std::min(count, (FFirst << chunk) - at);
      FSize += taken;
      count -= taken;
    }
  }

  void clear() noexcept {
    FChunks.clear();
    FSize = 0;
    FFirst = kDefaultFirst;
  }

 private:
  static constexpr std::size_t kDefaultFirst = 64;

  // Chunk k holds FFirst << k elements, from FFirst * (2^k - 1) on.
  std::pair<std::size_t, std::size_t> Locate(std::size_t i) const noexcept {
    const std::size_t chunk = static_cast<std::size_t>(std::bit_width(i / FFirst + 1)) - 1;
    return {chunk, i - FFirst * ((std::size_t{1} << chunk) - 1)};
  }

  std::vector<std::unique_ptr<T[]>> FChunks;
  std::size_t FSize = 0;
  std::size_t FFirst = kDefaultFirst;
};

}  // namespace base
